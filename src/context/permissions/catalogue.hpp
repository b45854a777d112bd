#pragma once

// The window shell's stock permission catalogue: 14 groups, built from the command tables. It
// runs at build time (tools/catalogue_embed) and in tests; the program reads the tables that it
// lays down, through catalogue_view.hpp.

#include "src/context/permissions/permission_model.hpp"

namespace varnek {

// Builds the 14 groups in ascending order of their names, each with its default set, its
// permissions inserted in key order, its permission sets and an absent scope schema.
PermissionCatalogue build_permission_catalogue();

} // namespace varnek
