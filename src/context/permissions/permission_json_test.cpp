/*
 * Checks how the permission model prints as JSON: the order of fields, which optional fields
 * appear, how scope values map to JSON values, and how the authority's tables print. Most checks
 * compare whole dumped strings, so any change in key order or in whether an absent field is
 * written makes them fail.
 */
#include "src/context/permissions/catalogue_view.hpp"
#include "src/context/permissions/permission_json.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace varnek {
namespace {

using Json = nlohmann::ordered_json;

// Joins an object's keys in its own order, each followed by a comma, so one string comparison
// checks both which keys exist and their order.
std::string keys(const Json& object) {
    std::string out;
    for (const auto& [key, value] : object.items()) {
        out += key + ",";
    }
    return out;
}

TEST(PermissionJson, PrintsTheStockAuthorityWithAbsentFieldsLeftOut) {
    const PermissionAuthority authority =
        new_permission_authority(stock_permission_catalogue(), {});
    const Json json = permission_authority_json(authority);

    EXPECT_EQ(keys(json), "catalogue,granted_commands,refused_commands,command_scopes,"
                          "global_scopes,has_app_manifest,");
    // Group names print in byte order: "core" comes before "core:app" because a key sorts before
    // the longer keys it begins.
    EXPECT_EQ(keys(json["catalogue"]), "core,core:app,core:event,core:image,core:menu,core:path,"
                                       "core:resources,core:tray,core:webview,core:window,"
                                       "dialog,fs,http,shell,");
    // Empty tables still print as {} and are not left out.
    EXPECT_EQ(json["granted_commands"], Json::object());
    EXPECT_EQ(json["command_scopes"], Json::object());
    EXPECT_EQ(json["has_app_manifest"], false);

    // These rules carry no version or description, so those keys are absent, while the default
    // bundle's empty description prints as "".
    EXPECT_EQ(json["catalogue"]["core:resources"], Json::parse(R"({
        "default_bundle": {"identifier": "default", "description": "", "members": ["allow-close"]},
        "rules": {
            "allow-close": {"identifier": "allow-close", "allow_commands": ["close"],
                            "deny_commands": []},
            "deny-close": {"identifier": "deny-close", "allow_commands": [],
                           "deny_commands": ["close"]}
        },
        "bundles": {}
    })"));
    const Json& fs = json["catalogue"]["fs"];
    // Only allow_scopes is present on this rule, so deny_scopes and target_platforms must not
    // appear.
    EXPECT_EQ(fs["rules"]["scope-appcache-recursive"], Json::parse(R"({
        "identifier": "scope-appcache-recursive", "allow_commands": [], "deny_commands": [],
        "allow_scopes": [{"path": "$APPCACHE"}, {"path": "$APPCACHE/**"}]
    })"));
    EXPECT_EQ(fs["bundles"]["deny-default"], Json::parse(R"({
        "identifier": "deny-default", "description": "",
        "members": ["deny-webview-data-linux", "deny-webview-data-windows"]
    })"));
}

TEST(PermissionJson, PresentOptionalsArePrintedEvenWhenEmpty) {
    PermissionManifest manifest;
    PermissionRule rule{.identifier = "allow-x",
                        .version = 3,
                        .description = "",
                        .allow_commands = {"x"},
                        .deny_commands = {},
                        .allow_scopes = std::vector<ScopeEntry>{},
                        .deny_scopes = std::vector<ScopeEntry>{ScopeEntry("$HOME")},
                        .target_platforms = std::vector<Platform>{Platform::Linux}};
    ordered_map_insert(manifest.rules, "allow-x", rule);
    // A present scope schema that holds null prints as null, whereas an absent one would leave the
    // key out.
    manifest.scope_schema = ScopeEntry(nullptr);
    // The dump fixes the key order: version comes between identifier and description, and the
    // present but empty allow_scopes prints as [].
    EXPECT_EQ(permission_manifest_json(manifest).dump(),
              R"({"rules":{"allow-x":{"identifier":"allow-x","version":3,"description":"",)"
              R"("allow_commands":["x"],"deny_commands":[],"allow_scopes":[],)"
              R"("deny_scopes":["$HOME"],"target_platforms":["linux"]}},"bundles":{},)"
              R"("scope_schema":null})");
}

TEST(PermissionJson, ScopeEntriesPrintAsJsonValues) {
    ScopeEntry::Map map;
    ordered_map_insert(map, "path", ScopeEntry("$TEMP/*"));
    // The keys are inserted as "path", "deep", "deep-er" but print in byte order: "deep", then
    // "deep-er", then "path".
    ordered_map_insert(map, "deep", ScopeEntry(ScopeEntry::List{ScopeEntry(true), nullptr}));
    ordered_map_insert(map, "deep-er", ScopeEntry(ScopeNumber{-2.5}));
    struct Case {
        ScopeEntry entry;
        std::string json;
    };
    const Case cases[] = {
        {ScopeEntry(nullptr), "null"},
        {ScopeEntry(false), "false"},
        {ScopeEntry(ScopeNumber{std::int64_t{-7}}), "-7"},
        {ScopeEntry(ScopeNumber{std::numeric_limits<std::uint64_t>::max()}),
         "18446744073709551615"},
        {ScopeEntry(ScopeNumber{0.5}), "0.5"},
        {ScopeEntry("say \"hi\""), R"("say \"hi\"")"},
        {ScopeEntry(ScopeEntry::List{}), "[]"},
        {ScopeEntry(ScopeEntry::Map{}), "{}"},
        {ScopeEntry(map), R"({"deep":[true,null],"deep-er":-2.5,"path":"$TEMP/*"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scope_entry_json(c.entry).dump(), c.json);
    }
}

TEST(PermissionJson, PrintsFilledTablesInTheirOwnOrder) {
    AccessTables tables;
    tables.granted_commands["plugin:window|title"] = {
        ResolvedGrant{{"main"}, {}, {{OriginMatch::Kind::Prefix, "http://localhost:3000"}}, 10}};
    tables.refused_commands["plugin:fs|write"] = {
        ResolvedGrant{{}, {"main"}, {{OriginMatch::Kind::Any, ""}}, std::nullopt}};
    tables.command_scopes[10] = ResolvedScope{{ScopeEntry("$APPDATA")}, {}};
    // Inserted as 10 then 2, the scopes print "2" before "10". They follow the table's numeric
    // order, not the insertion order and not the byte order of the text keys.
    tables.command_scopes[2] = ResolvedScope{};
    tables.global_scopes["fs"] = ResolvedScope{{}, {ScopeEntry("$HOME")}};
    tables.has_app_manifest = true;
    const Json json = permission_authority_json(new_permission_authority({}, std::move(tables)));
    EXPECT_EQ(json.dump(),
              R"({"catalogue":{},"granted_commands":{"plugin:window|title":[{"windows":["main"],)"
              R"("webviews":[],"origins":[{"kind":"prefix","text":"http://localhost:3000"}],)"
              R"("scope_id":10}]},"refused_commands":{"plugin:fs|write":[{"windows":[],)"
              R"("webviews":["main"],"origins":[{"kind":"any","text":""}]}]},)"
              R"("command_scopes":{"2":{"allow":[],"deny":[]},"10":{"allow":["$APPDATA"],)"
              R"("deny":[]}},"global_scopes":{"fs":{"allow":[],"deny":["$HOME"]}},)"
              R"("has_app_manifest":true})");
}

} // namespace
} // namespace varnek
