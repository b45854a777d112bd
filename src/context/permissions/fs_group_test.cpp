/*
 * Checks the stock catalogue's "fs" manifest through its views. The checks cover the paths held by
 * chosen scope rules, that the "scope-app" forms are joins of the five app folder rules, and the
 * shape and counts of the whole "scope-" run. They also cover the order of the sets, their two
 * members each, and that those members name existing rules.
 */
#include "src/context/permissions/catalogue_view.hpp"

#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace varnek {
namespace {

using Strings = std::vector<std::string>;

const ManifestView& fs() {
    // A function-local static, so the catalogue lookup runs once and every test reads the same
    // view.
    static const ManifestView stock = stock_permission_catalogue().at("fs");
    return stock;
}

Strings strings(const TextListView& texts) {
    return Strings(texts.begin(), texts.end());
}

// The path texts of a scope permission; each scope value must be a map of "path" to a text.
Strings paths_of(std::string_view identifier) {
    const RuleView rule = fs().rules.at(identifier);
    Strings paths;
    // A missing scope list is logged as a failure and gives an empty list. The caller's comparison
    // then fails as well.
    if (!rule.allow_scopes) {
        ADD_FAILURE() << identifier << " has no scope list";
        return paths;
    }
    for (const ScopeView entry : *rule.allow_scopes) {
        // get_if returns nullptr when the variant holds some other kind of value.
        const auto* map = std::get_if<ScopeView::Map>(&entry.value);
        // Exactly one key, "path", is accepted.
        if (map == nullptr || map->size() != 1 || !map->contains("path")) {
            ADD_FAILURE() << identifier << ": a scope value is not {path: text}";
            continue;
        }
        const ScopeView path = map->at("path");
        const auto* text = std::get_if<std::string_view>(&path.value);
        if (text == nullptr) {
            ADD_FAILURE() << identifier << ": path is not a text";
            continue;
        }
        paths.emplace_back(*text);
    }
    return paths;
}

TEST(FsScopes, NamedScopePermissionsHoldTheirPaths) {
    struct Case {
        std::string_view identifier;
        Strings paths;
    };
    // "scope-app-index" lists the five app folders in folder order, not byte order. In the plain
    // and "-recursive" forms, each folder comes right before its pattern path.
    const Case cases[] = {
        {"scope-applocaldata-recursive", {"$APPLOCALDATA", "$APPLOCALDATA/**"}},
        {"scope-appdata", {"$APPDATA", "$APPDATA/*"}},
        {"scope-appdata-index", {"$APPDATA"}},
        {"scope-temp-index", {"$TEMP"}},
        {"scope-template", {"$TEMPLATE", "$TEMPLATE/*"}},
        {"scope-video-recursive", {"$VIDEO", "$VIDEO/**"}},
        {"scope-app-index", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}},
        {"scope-app",
         {"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA",
          "$APPLOCALDATA/*", "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths_of(c.identifier), c.paths) << c.identifier;
        const RuleView rule = fs().rules.at(c.identifier);
        // Scope rules carry only allow scopes.
        EXPECT_TRUE(rule.allow_commands.empty());
        EXPECT_TRUE(rule.deny_commands.empty());
        EXPECT_FALSE(rule.deny_scopes.has_value());
    }
}

TEST(FsScopes, AppFormsJoinTheFiveAppFoldersInTheirOrder) {
    // An empty form is the plain one. For example, "-index" joins 5 single paths, and the plain
    // form joins 5×2=10.
    for (std::string_view form : {"", "-index", "-recursive"}) {
        Strings joined;
        for (std::string_view word :
             {"appconfig", "appdata", "applocaldata", "appcache", "applog"}) {
            const Strings part = paths_of("scope-" + std::string(word) + std::string(form));
            joined.insert(joined.end(), part.begin(), part.end());
        }
        EXPECT_EQ(paths_of("scope-app" + std::string(form)), joined) << form;
    }
}

// Walks the scope run of the rules in key order and checks every value against its form.
TEST(FsScopes, ScopeRunFollowsFolderWordsAndForms) {
    // The "scope" access rule's key is a prefix of every "scope-" key, so it sorts just before
    // them. The walk starts after it and stops at the first key that does not start with "scope-".
    const auto first = fs().rules.find("scope");
    ASSERT_NE(first, fs().rules.end());
    Strings identifiers;
    std::size_t values = 0;
    std::set<std::string> distinct;
    for (auto at = std::next(first); at != fs().rules.end() && at->first.starts_with("scope-");
         ++at) {
        const std::string id(at->first);
        identifiers.push_back(id);
        for (const std::string& path : paths_of(id)) {
            ++values;
            distinct.insert(path);
            ASSERT_TRUE(path.starts_with("$"));
            // A path with no '/' is the bare folder variable.
            const bool bare = path.find('/') == std::string::npos;
            if (id.ends_with("-index")) {
                EXPECT_TRUE(bare) << id << " " << path;
            } else if (id.ends_with("-recursive")) {
                EXPECT_TRUE(bare || path.ends_with("/**")) << id << " " << path;
            } else {
                EXPECT_TRUE(bare || (path.ends_with("/*") && !path.ends_with("/**")))
                    << id << " " << path;
            }
        }
    }
    // 25 folder words × 3 forms = 75.
    ASSERT_EQ(identifiers.size(), 75u);
    // "scope-app-recursive" sorts before "scope-appcache" because '-' (0x2D) is below 'c'.
    EXPECT_EQ(Strings(identifiers.begin(), identifiers.begin() + 5),
              (Strings{"scope-app", "scope-app-index", "scope-app-recursive", "scope-appcache",
                       "scope-appcache-index"}));
    EXPECT_EQ(identifiers.back(), "scope-video-recursive");
    // The three "app" forms give 10+5+10=25 values, and each of the other 24 words gives 2+1+2=5,
    // so 25+120=145.
    EXPECT_EQ(values, 145u);
    EXPECT_EQ(distinct.size(), 72u);
}

TEST(FsBundles, NamedSetsJoinAnAccessPermissionWithAScope) {
    struct Case {
        std::string_view identifier;
        Strings members;
    };
    const Case cases[] = {
        {"allow-app-meta", {"read-meta", "scope-app-index"}},
        {"allow-app-read", {"read-all", "scope-app"}},
        {"allow-appdata-read", {"read-all", "scope-appdata"}},
        {"allow-exe-meta", {"read-meta", "scope-exe-index"}},
        {"allow-temp-meta", {"read-meta", "scope-temp-index"}},
        {"allow-template-meta", {"read-meta", "scope-template-index"}},
        {"allow-log-meta-recursive", {"read-meta", "scope-log-recursive"}},
        {"allow-home-read-recursive", {"read-all", "scope-home-recursive"}},
        {"allow-desktop-write", {"write-all", "scope-desktop"}},
        {"allow-video-write-recursive", {"write-all", "scope-video-recursive"}},
        {"deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}},
    };
    for (const Case& c : cases) {
        const auto bundle = fs().bundles.find(c.identifier);
        ASSERT_NE(bundle, fs().bundles.end()) << c.identifier;
        EXPECT_EQ(strings(bundle->second.members), c.members) << c.identifier;
        // Sets are made with empty descriptions.
        EXPECT_EQ(bundle->second.description, "");
    }
    // No set kind has an empty suffix, so a bare "allow-" + word set never exists.
    EXPECT_FALSE(fs().bundles.contains("allow-app"));
    // "deny-default" is a set that the default set names, not a permission.
    EXPECT_FALSE(fs().rules.contains("deny-default"));
}

TEST(FsBundles, IterateInByteOrderWithMembersFromTheRules) {
    struct Position {
        // Converted with index−1 when read from the vector.
        std::size_t index; // 1-based, as counted in iteration
        std::string_view identifier;
    };
    const Position positions[] = {
        {1, "allow-app-meta"},
        {2, "allow-app-meta-recursive"},
        {3, "allow-app-read"},
        {7, "allow-appcache-meta"},
        {133, "allow-temp-meta"},
        {139, "allow-template-meta"},
        {150, "allow-video-write-recursive"},
        {151, "deny-default"},
    };
    Strings order;
    std::set<std::string> members;
    // Iteration follows the map's key order.
    for (const auto& [key, bundle] : fs().bundles) {
        order.emplace_back(key);
        ASSERT_EQ(bundle.members.size(), 2u) << key;
        for (std::string_view member : bundle.members) {
            // Members must be rule keys, so a set never names another set.
            EXPECT_TRUE(fs().rules.contains(member)) << key << " names " << member;
            members.emplace(member);
        }
        EXPECT_TRUE(key.starts_with("allow-") || key == "deny-default") << key;
    }
    // 25 words × 6 kinds + "deny-default" = 151.
    ASSERT_EQ(order.size(), 151u);
    // The words are in byte order, so word n starts at (n−1)×6+1. "temp" is the 23rd word, so it
    // starts at 133, and "template" starts at 139 because '-' is below 'l'. "deny-default" sorts
    // after every "allow-" key.
    for (const Position& p : positions) {
        EXPECT_EQ(order[p.index - 1], p.identifier) << p.index;
    }
    // The members are 3 access rules, 25 words × all 3 scope forms (75), and the 2 webview deny
    // rules: 3+75+2=80.
    EXPECT_EQ(members.size(), 80u);
}

} // namespace
} // namespace varnek
