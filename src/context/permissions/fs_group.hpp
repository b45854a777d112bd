#pragma once

// The file-system plugin's group: command permissions, access permissions over several commands,
// scope permissions on the folder variables, and the permission sets that join the two.

#include "src/context/permissions/permission_model.hpp"

#include <vector>

namespace varnek {

// The 75 scope permissions, "scope-" + folder word (+ "-index" / "-recursive").
std::vector<PermissionRule> fs_scope_rules();

// The 151 permission sets: six per folder word, and "deny-default".
std::vector<PermissionBundle> fs_bundles();

PermissionManifest build_fs_group();

} // namespace varnek
