#pragma once

// The run-time permission authority: the catalogue together with the application's resolved
// grants, and the decision that the window shell asks for on every command call of a page.

#include "src/context/permissions/catalogue_view.hpp"
#include "src/context/permissions/permission_model.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnek {

// The shell's internal command by which a page fetches data queued for it on a channel. It is
// recognised by its whole string and always runs.
inline constexpr std::string_view CHANNEL_FETCH_COMMAND = "plugin:__umbral|fetch_channel_data";

// Command strings of the shell's own areas and of plugins begin with this prefix.
inline constexpr std::string_view PLUGIN_COMMAND_PREFIX = "plugin:";

// Which page origins a grant applies to.
struct OriginMatch {
    enum class Kind {
        Any,    // every origin
        Exact,  // the origin text equals `text`
        Prefix, // the origin text is `text` or continues it past a path boundary
    };
    Kind kind = Kind::Exact;
    std::string text;

    friend bool operator==(const OriginMatch&, const OriginMatch&) = default;
};

// One resolved grant (or refusal) of a command: it applies to a call from one of the listed
// windows or web views (exact labels) whose page origin matches one of `origins`. Empty lists
// match nothing.
struct ResolvedGrant {
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    std::vector<OriginMatch> origins;
    std::optional<std::uint64_t> scope_id; // key into command_scopes

    friend bool operator==(const ResolvedGrant&, const ResolvedGrant&) = default;
};

// The scope values that apply to a command or globally.
struct ResolvedScope {
    std::vector<ScopeEntry> allow;
    std::vector<ScopeEntry> deny;

    friend bool operator==(const ResolvedScope&, const ResolvedScope&) = default;
};

// The application's resolved grants; all empty in this program.
struct AccessTables {
    OrderedMap<std::vector<ResolvedGrant>> granted_commands;
    OrderedMap<std::vector<ResolvedGrant>> refused_commands;
    std::map<std::uint64_t, ResolvedScope> command_scopes;
    OrderedMap<ResolvedScope> global_scopes;
    bool has_app_manifest = false;
};

// Scope values resolved for one scope, filled on first use.
struct ScopeCache {
    std::optional<ResolvedScope> resolved;
};

// The global scope cache with the lock that guards it alone. Held through a pointer so that the
// authority stays movable.
struct GuardedScopeCache {
    std::mutex lock;
    ScopeCache cache;
};

struct PermissionAuthority {
    CatalogueView catalogue; // views over constant tables
    OrderedMap<std::vector<ResolvedGrant>> granted_commands;
    OrderedMap<std::vector<ResolvedGrant>> refused_commands;
    std::map<std::uint64_t, ResolvedScope> command_scopes;
    OrderedMap<ResolvedScope> global_scopes;
    std::map<std::uint64_t, ScopeCache> command_scope_cache; // one empty cache per command scope
    std::unique_ptr<GuardedScopeCache> global_scope_cache;
    bool has_app_manifest = false;
};

// Takes both over whole; cannot fail but for an exhausted allocation.
PermissionAuthority new_permission_authority(CatalogueView catalogue, AccessTables tables);

// Where a page call comes from.
struct CallOrigin {
    std::string_view window_label;
    std::string_view webview_label;
    std::string_view page_origin; // e.g. "http://localhost:3000"
};

enum class AccessOutcome {
    Run,        // the command may run
    NotAllowed, // refused by the access tables
    NotFound,   // no prefix and no application manifest: the application has no such command
};

struct CommandAccess {
    AccessOutcome outcome = AccessOutcome::NotAllowed;
    std::string error; // empty when the command may run

    friend bool operator==(const CommandAccess&, const CommandAccess&) = default;
};

// True when the grant applies to a call from origin.
bool grant_matches(const ResolvedGrant& grant, const CallOrigin& origin);

// Decides a page's call of command (the string exactly as the page sent it). The catalogue is
// not consulted: only the two command tables decide, a matching refusal before any grant.
CommandAccess check_command_access(const PermissionAuthority& authority, std::string_view command,
                                   const CallOrigin& origin);

} // namespace varnek
