/*
 * Builds the permission authority and decides page command calls. The channel fetch always runs.
 * Unprefixed commands without a manifest are not found. Any other command is looked up by its
 * exact string in the refusal and grant tables, each entry tested by grant_matches and
 * origin_matches.
 */
#include "src/context/permissions/authority.hpp"

#include <algorithm>

namespace varnek {
namespace {

bool origin_matches(const OriginMatch& match, std::string_view origin) {
    switch (match.kind) {
    case OriginMatch::Kind::Any:
        return true;
    case OriginMatch::Kind::Exact:
        return origin == match.text;
    case OriginMatch::Kind::Prefix:
        // "http://a.test" must not cover "http://a.test.evil": the prefix ends at a path
        // boundary, either its own last "/" or one that follows it in the origin.
        if (!origin.starts_with(match.text)) {
            return false;
        }
        return origin.size() == match.text.size() || match.text.ends_with('/') ||
               origin[match.text.size()] == '/';
    }
    // Reached only for a kind value outside the enumeration, which matches nothing.
    return false;
}

bool contains(const std::vector<std::string>& labels, std::string_view label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

bool any_grant_matches(const OrderedMap<std::vector<ResolvedGrant>>& table,
                       std::string_view command, const CallOrigin& origin) {
    // No entry for the command means no match; the lookup uses the whole string.
    const auto entry = table.find(command);
    if (entry == table.end()) {
        return false;
    }
    return std::any_of(entry->second.begin(), entry->second.end(),
                       [&](const ResolvedGrant& grant) { return grant_matches(grant, origin); });
}

// Builds the error text: NotFound for greet gives Command greet not found; any other outcome gets
// the ACL wording.
CommandAccess refusal(AccessOutcome outcome, std::string_view command) {
    std::string text = "Command ";
    text += command;
    text += outcome == AccessOutcome::NotFound ? " not found" : " not allowed by ACL";
    return {outcome, std::move(text)};
}

} // namespace

PermissionAuthority new_permission_authority(CatalogueView catalogue, AccessTables tables) {
    PermissionAuthority authority;
    authority.catalogue = catalogue;
    authority.granted_commands = std::move(tables.granted_commands);
    authority.refused_commands = std::move(tables.refused_commands);
    authority.command_scopes = std::move(tables.command_scopes);
    authority.global_scopes = std::move(tables.global_scopes);
    // command_scopes is a std::map, so ids arrive ascending and each hint at end() places the
    // entry without a search.
    for (const auto& [scope_id, scope] : authority.command_scopes) {
        authority.command_scope_cache.emplace_hint(authority.command_scope_cache.end(), scope_id,
                                                   ScopeCache{});
    }
    // A fresh, unlocked global cache, held behind a pointer so the authority can move.
    authority.global_scope_cache = std::make_unique<GuardedScopeCache>();
    authority.has_app_manifest = tables.has_app_manifest;
    return authority;
}

bool grant_matches(const ResolvedGrant& grant, const CallOrigin& origin) {
    // The caller qualifies through either its window label or its web-view label.
    const bool from_listed_view = contains(grant.windows, origin.window_label) ||
                                  contains(grant.webviews, origin.webview_label);
    // An empty origins list makes any_of false, so such a grant never applies.
    return from_listed_view &&
           std::any_of(grant.origins.begin(), grant.origins.end(), [&](const OriginMatch& match) {
               return origin_matches(match, origin.page_origin);
           });
}

CommandAccess check_command_access(const PermissionAuthority& authority, std::string_view command,
                                   const CallOrigin& origin) {
    // Tested first and by exact equality, so the fetch runs whatever the tables hold.
    if (command == CHANNEL_FETCH_COMMAND) {
        return {AccessOutcome::Run, {}};
    }
    if (!command.starts_with(PLUGIN_COMMAND_PREFIX) && !authority.has_app_manifest) {
        // Straight to the application's own handlers, and this program registers none.
        return refusal(AccessOutcome::NotFound, command);
    }
    // A matching refusal decides even when a grant also matches, and a command without a matching
    // grant is refused too.
    if (any_grant_matches(authority.refused_commands, command, origin) ||
        !any_grant_matches(authority.granted_commands, command, origin)) {
        return refusal(AccessOutcome::NotAllowed, command);
    }
    return {AccessOutcome::Run, {}};
}

} // namespace varnek
