#pragma once

// The authority as JSON, for tests: maps in their own order, absent optional fields left out,
// present empty lists and texts printed empty.

#include "src/context/permissions/authority.hpp"

#include <nlohmann/json.hpp>

namespace varnek {

nlohmann::ordered_json scope_entry_json(const ScopeEntry& entry);
nlohmann::ordered_json scope_entry_json(const ScopeView& entry);
nlohmann::ordered_json permission_manifest_json(const PermissionManifest& manifest);
nlohmann::ordered_json permission_manifest_json(const ManifestView& manifest);
nlohmann::ordered_json permission_authority_json(const PermissionAuthority& authority);

} // namespace varnek
