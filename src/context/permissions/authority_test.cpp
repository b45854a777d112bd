/*
 * Exercises the permission authority: construction takes the tables over and builds its caches,
 * and check_command_access is driven through tables of expected outcome and error text. The
 * empty-table test pins the channel-fetch exemption and the not-found path of unprefixed commands.
 * Later tests fill both tables to show label and origin matching, the path-boundary rule, a
 * refusal outranking a grant, and how a manifest routes unprefixed commands.
 */
#include "src/context/permissions/authority.hpp"
#include "src/context/permissions/catalogue_view.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <type_traits>

namespace varnek {
namespace {

// A call from the window and web view both labelled main, on the local dev server origin written
// without a trailing slash.
const CallOrigin MAIN_PAGE{"main", "main", "http://localhost:3000"};

// One expected decision: the command and its caller, with the outcome and the exact error text,
// empty for Run.
struct Case {
    std::string_view command;
    CallOrigin origin;
    AccessOutcome outcome;
    std::string error;
};

// Compares outcome and error in one equality, so a right outcome with wrong text also fails; the
// message names the command, both labels, the origin and the text received.
void expect_decisions(const PermissionAuthority& authority, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const CommandAccess access = check_command_access(authority, c.command, c.origin);
        EXPECT_EQ(access, (CommandAccess{c.outcome, c.error}))
            << c.command << " from " << c.origin.window_label << "/" << c.origin.webview_label
            << " at " << c.origin.page_origin << ": got \"" << access.error << "\"";
    }
}

TEST(Authority, TakesOverTheCatalogueAndEmptyTables) {
    const PermissionAuthority authority =
        new_permission_authority(stock_permission_catalogue(), AccessTables{});
    EXPECT_EQ(authority.catalogue.size(), 14u);
    EXPECT_TRUE(authority.granted_commands.empty());
    EXPECT_TRUE(authority.refused_commands.empty());
    EXPECT_TRUE(authority.command_scopes.empty());
    EXPECT_TRUE(authority.global_scopes.empty());
    EXPECT_TRUE(authority.command_scope_cache.empty());
    EXPECT_FALSE(authority.has_app_manifest);
    // The global cache is allocated even for empty tables and starts unresolved.
    ASSERT_NE(authority.global_scope_cache, nullptr);
    EXPECT_FALSE(authority.global_scope_cache->cache.resolved.has_value());
    // Handed over with its lock released.
    ASSERT_TRUE(authority.global_scope_cache->lock.try_lock());
    authority.global_scope_cache->lock.unlock();
}

TEST(Authority, BuildsOneEmptyCachePerCommandScope) {
    AccessTables tables;
    // Inserted as 9 then 2; std::map orders them, so the caches must come out as 2 then 9.
    tables.command_scopes[9] = ResolvedScope{{ScopeEntry("$TEMP")}, {}};
    tables.command_scopes[2] = ResolvedScope{};
    tables.has_app_manifest = true;
    const PermissionAuthority authority = new_permission_authority({}, std::move(tables));
    ASSERT_EQ(authority.command_scope_cache.size(), 2u);
    EXPECT_EQ(authority.command_scope_cache.begin()->first, 2u);
    EXPECT_EQ(authority.command_scope_cache.rbegin()->first, 9u);
    for (const auto& [id, cache] : authority.command_scope_cache) {
        EXPECT_FALSE(cache.resolved.has_value()) << id;
    }
    EXPECT_EQ(authority.command_scopes.at(9).allow.front(), ScopeEntry("$TEMP"));
    EXPECT_TRUE(authority.has_app_manifest);
}

TEST(Authority, StaysMovableDespiteItsLock) {
    // Checked at compile time; std::mutex cannot move, which is why it sits behind the unique_ptr.
    static_assert(std::is_nothrow_move_constructible_v<PermissionAuthority>);
    PermissionAuthority first = new_permission_authority(stock_permission_catalogue(), {});
    PermissionAuthority second = std::move(first);
    EXPECT_EQ(second.catalogue.size(), 14u);
    EXPECT_NE(second.global_scope_cache, nullptr);
}

// With nothing granted, every command of the shell or of a plugin is refused; the channel fetch
// alone runs, whoever calls it.
TEST(Authority, EmptyTablesRefuseEveryCommandButTheChannelFetch) {
    const PermissionAuthority authority =
        new_permission_authority(stock_permission_catalogue(), {});
    // Another window, an empty web-view label and a foreign origin, to show the fetch runs for any
    // caller.
    const CallOrigin elsewhere{"other", "", "https://example.test"};
    // The fetch carries the plugin prefix, so without its whole-string exemption it would reach
    // the empty tables and be refused; the Run cases below therefore test the exemption itself.
    ASSERT_TRUE(CHANNEL_FETCH_COMMAND.starts_with(PLUGIN_COMMAND_PREFIX));
    // Prefixed commands are NotAllowed because nothing is granted; unprefixed ones are NotFound
    // because there is no manifest. The upper-case fetch lacks the lower-case prefix, so it falls
    // to NotFound. The command is spliced into the error verbatim, so a trailing space or an empty
    // command leaves two spaces in the text.
    expect_decisions(
        authority,
        {
            {CHANNEL_FETCH_COMMAND, MAIN_PAGE, AccessOutcome::Run, ""},
            {CHANNEL_FETCH_COMMAND, elsewhere, AccessOutcome::Run, ""},
            {"plugin:window|set_title", MAIN_PAGE, AccessOutcome::NotAllowed,
             "Command plugin:window|set_title not allowed by ACL"},
            {"plugin:window|set_title", elsewhere, AccessOutcome::NotAllowed,
             "Command plugin:window|set_title not allowed by ACL"},
            {"plugin:app|umbral_version", MAIN_PAGE, AccessOutcome::NotAllowed,
             "Command plugin:app|umbral_version not allowed by ACL"},
            {"plugin:fs|read_file", MAIN_PAGE, AccessOutcome::NotAllowed,
             "Command plugin:fs|read_file not allowed by ACL"},
            {"plugin:shell|open", MAIN_PAGE, AccessOutcome::NotAllowed,
             "Command plugin:shell|open not allowed by ACL"},
            {"plugin:", MAIN_PAGE, AccessOutcome::NotAllowed, "Command plugin: not allowed by ACL"},
            // Only the whole string is exempt.
            {"plugin:__umbral|fetch_channel_data ", MAIN_PAGE, AccessOutcome::NotAllowed,
             "Command plugin:__umbral|fetch_channel_data  not allowed by ACL"},
            {"plugin:__umbral|fetch_channel", MAIN_PAGE, AccessOutcome::NotAllowed,
             "Command plugin:__umbral|fetch_channel not allowed by ACL"},
            {"PLUGIN:__UMBRAL|FETCH_CHANNEL_DATA", MAIN_PAGE, AccessOutcome::NotFound,
             "Command PLUGIN:__UMBRAL|FETCH_CHANNEL_DATA not found"},
            // Unprefixed: no application manifest, and the application has no commands.
            {"greet", MAIN_PAGE, AccessOutcome::NotFound, "Command greet not found"},
            {"", MAIN_PAGE, AccessOutcome::NotFound, "Command  not found"},
            {"window|set_title", MAIN_PAGE, AccessOutcome::NotFound,
             "Command window|set_title not found"},
        });
}

// Builds a grant with no scope id from its window labels, web-view labels and origin matches.
ResolvedGrant grant(std::vector<std::string> windows, std::vector<std::string> webviews,
                    std::vector<OriginMatch> origins) {
    return ResolvedGrant{std::move(windows), std::move(webviews), std::move(origins), {}};
}

// A prefix without a trailing slash, so coverage past it rests on the next origin character being
// a slash.
const OriginMatch LOCAL_SERVER{OriginMatch::Kind::Prefix, "http://localhost:3000"};

// A real authority: grants apply to their windows, web views and origins, and a matching
// refusal wins over any grant.
TEST(Authority, GrantsAndRefusalsDecideByCommandLabelAndOrigin) {
    AccessTables tables;
    tables.granted_commands["plugin:window|set_title"] = {grant({"main"}, {}, {LOCAL_SERVER})};
    // Two grants for one command; either one applying is enough.
    tables.granted_commands["plugin:dialog|open"] = {
        grant({}, {"editor"}, {{OriginMatch::Kind::Exact, "https://app.test"}}),
        grant({"main"}, {}, {{OriginMatch::Kind::Any, ""}}),
    };
    tables.granted_commands["plugin:fs|read_file"] = {
        grant({"main", "second"}, {}, {LOCAL_SERVER})};
    // The second window holds both a grant and a refusal for read_file, to show the refusal wins.
    tables.refused_commands["plugin:fs|read_file"] = {grant({"second"}, {}, {LOCAL_SERVER})};
    tables.granted_commands["plugin:http|fetch"] = {grant({"main"}, {}, {})}; // no origin: none
    // An unprefixed grant, present only to show it is ignored while has_app_manifest is false.
    tables.granted_commands["greet"] = {grant({"main"}, {}, {LOCAL_SERVER})};
    const PermissionAuthority authority = new_permission_authority({}, std::move(tables));

    const CallOrigin main_subpage{"main", "main", "http://localhost:3000/settings"};
    // Starts with the prefix text, but a digit follows instead of a slash, so the prefix does not
    // cover it.
    const CallOrigin lookalike{"main", "main", "http://localhost:30001"};
    // Here a dot follows the prefix text, which also fails the path-boundary rule.
    const CallOrigin lookalike_host{"main", "main", "http://localhost:3000.evil.test"};
    const CallOrigin second{"second", "second", "http://localhost:3000"};
    // Matches the first dialog grant through its web-view label alone; its window label is listed
    // nowhere.
    const CallOrigin editor{"tools", "editor", "https://app.test"};
    // Same web view, but the origin merely starts with the Exact text, and Exact demands equality.
    const CallOrigin editor_elsewhere{"tools", "editor", "https://app.test.evil"};
    const std::string set_title_refused = "Command plugin:window|set_title not allowed by ACL";
    const std::string read_refused = "Command plugin:fs|read_file not allowed by ACL";
    const std::string open_refused = "Command plugin:dialog|open not allowed by ACL";
    // set_title runs on the prefix origin and a subpath but not on lookalike origins or the
    // unlisted second window, and longer or shorter command strings have no entry. dialog/open
    // runs on a lookalike origin through the main-window Any grant. read_file from second is
    // refused despite its grant, and http/fetch is refused since its grant lists no origin.
    expect_decisions(
        authority,
        {
            {"plugin:window|set_title", MAIN_PAGE, AccessOutcome::Run, ""},
            {"plugin:window|set_title", main_subpage, AccessOutcome::Run, ""},
            {"plugin:window|set_title", lookalike, AccessOutcome::NotAllowed, set_title_refused},
            {"plugin:window|set_title", lookalike_host, AccessOutcome::NotAllowed,
             set_title_refused},
            {"plugin:window|set_title", second, AccessOutcome::NotAllowed, set_title_refused},
            // Looked up as a whole string.
            {"plugin:window|set_title_bar_style", MAIN_PAGE, AccessOutcome::NotAllowed,
             "Command plugin:window|set_title_bar_style not allowed by ACL"},
            {"plugin:window|set_titl", MAIN_PAGE, AccessOutcome::NotAllowed,
             "Command plugin:window|set_titl not allowed by ACL"},
            {"plugin:dialog|open", editor, AccessOutcome::Run, ""},
            {"plugin:dialog|open", editor_elsewhere, AccessOutcome::NotAllowed, open_refused},
            {"plugin:dialog|open", lookalike, AccessOutcome::Run, ""},
            {"plugin:dialog|open", second, AccessOutcome::NotAllowed, open_refused},
            {"plugin:fs|read_file", MAIN_PAGE, AccessOutcome::Run, ""},
            {"plugin:fs|read_file", second, AccessOutcome::NotAllowed, read_refused},
            {"plugin:http|fetch", MAIN_PAGE, AccessOutcome::NotAllowed,
             "Command plugin:http|fetch not allowed by ACL"},
            {CHANNEL_FETCH_COMMAND, second, AccessOutcome::Run, ""},
            // Without an application manifest a grant of an unprefixed command is never read.
            {"greet", MAIN_PAGE, AccessOutcome::NotFound, "Command greet not found"},
        });
}

TEST(Authority, AppManifestSendsUnprefixedCommandsThroughTheTables) {
    AccessTables tables;
    tables.granted_commands["greet"] = {grant({"main"}, {}, {LOCAL_SERVER})};
    // wipe is both refused and granted to the same caller, so the refusal decides.
    tables.refused_commands["wipe"] = {grant({"main"}, {}, {{OriginMatch::Kind::Any, ""}})};
    tables.granted_commands["wipe"] = {grant({"main"}, {}, {{OriginMatch::Kind::Any, ""}})};
    // With the manifest, unprefixed commands no longer stop at NotFound and go through both
    // tables.
    tables.has_app_manifest = true;
    const PermissionAuthority authority = new_permission_authority({}, std::move(tables));
    // greet runs only for its listed window, and farewell, with no entry, is NotAllowed rather
    // than NotFound once a manifest exists.
    expect_decisions(authority, {
                                    {"greet", MAIN_PAGE, AccessOutcome::Run, ""},
                                    {"greet",
                                     {"other", "other", "http://localhost:3000"},
                                     AccessOutcome::NotAllowed,
                                     "Command greet not allowed by ACL"},
                                    {"wipe", MAIN_PAGE, AccessOutcome::NotAllowed,
                                     "Command wipe not allowed by ACL"},
                                    {"farewell", MAIN_PAGE, AccessOutcome::NotAllowed,
                                     "Command farewell not allowed by ACL"},
                                    {CHANNEL_FETCH_COMMAND, MAIN_PAGE, AccessOutcome::Run, ""},
                                });
}

} // namespace
} // namespace varnek
