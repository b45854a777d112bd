#include "src/context/permissions/catalogue_view.hpp"
#include "src/context/permissions/command_pairs.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace varnek {
namespace {

using Strings = std::vector<std::string>;

// The catalogue as the program holds it: views over the generated tables.
const CatalogueView& catalogue() {
    static const CatalogueView stock = stock_permission_catalogue();
    return stock;
}

ManifestView group(std::string_view name) {
    return catalogue().at(name);
}

Strings strings(const TextListView& texts) {
    return Strings(texts.begin(), texts.end());
}

template <class Map>
Strings keys_of(const Map& map) {
    Strings keys;
    for (const auto& [key, value] : map) {
        keys.emplace_back(key);
    }
    return keys;
}

// The documented size of each group, in catalogue order. What each group holds is the builder's
// (catalogue_tables_test.cpp checks the tables against it); here are the facts the laid-down
// tables must hold whatever the builder puts in them.
struct GroupSize {
    std::string_view name;
    std::size_t rules, bundles, defaults;
};

const GroupSize GROUPS[] = {
    {"core", 0, 0, 9},           {"core:app", 28, 0, 7},   {"core:event", 8, 0, 4},
    {"core:image", 10, 0, 5},    {"core:menu", 44, 0, 22}, {"core:path", 16, 0, 8},
    {"core:resources", 2, 0, 1}, {"core:tray", 22, 0, 11}, {"core:webview", 36, 0, 4},
    {"core:window", 152, 0, 26}, {"dialog", 10, 0, 5},     {"fs", 136, 151, 3},
    {"http", 8, 0, 4},           {"shell", 10, 0, 1},
};

TEST(Catalogue, HoldsTheFourteenGroupsOfTheirDocumentedSizes) {
    Strings expected;
    for (const GroupSize& size : GROUPS) {
        expected.emplace_back(size.name);
        SCOPED_TRACE(size.name);
        const ManifestView manifest = group(size.name);
        EXPECT_EQ(manifest.rules.size(), size.rules);
        EXPECT_EQ(manifest.bundles.size(), size.bundles);
        ASSERT_TRUE(manifest.default_bundle.has_value());
        EXPECT_EQ(manifest.default_bundle->members.size(), size.defaults);
        EXPECT_FALSE(manifest.scope_schema.has_value());
    }
    EXPECT_EQ(keys_of(catalogue()), expected);
    // A qualified default-set identifier names a set inside a group, not a group.
    EXPECT_FALSE(catalogue().contains("core:window:default"));
}

// Keys strictly ascending in byte order, each found where it is iterated.
template <class Map>
void expect_byte_ordered(const Map& map, std::string_view what) {
    std::optional<std::string_view> previous;
    for (auto at = map.begin(); at != map.end(); ++at) {
        const std::string_view key = at->first;
        if (previous) {
            // string_view compares as unsigned bytes: "-" before letters, a prefix first.
            EXPECT_LT(*previous, key) << what;
        }
        EXPECT_EQ(map.find(key), at) << what << " " << key;
        previous = key;
    }
}

TEST(Catalogue, EveryMapIteratesInByteOrderAndFindsWhatItIterates) {
    expect_byte_ordered(catalogue(), "groups");
    for (const auto& [name, manifest] : catalogue()) {
        expect_byte_ordered(manifest.rules, std::string(name) + " rules");
        expect_byte_ordered(manifest.bundles, std::string(name) + " sets");
        EXPECT_FALSE(manifest.rules.contains("default")) << name;
        EXPECT_FALSE(manifest.bundles.contains("default")) << name;
    }
}

// Each default set is "default", without description, and grants what its group defines, once
// each: a permission or a set of the group, or in "core" another group's default set.
TEST(Catalogue, DefaultSetsGrantTheirGroupsOwnEntriesOnce) {
    std::set<std::string> core_members;
    for (const auto& [name, manifest] : catalogue()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(manifest.default_bundle.has_value());
        const BundleView defaults = *manifest.default_bundle;
        EXPECT_EQ(defaults.identifier, "default");
        EXPECT_EQ(defaults.description, "");
        const Strings members = strings(defaults.members);
        EXPECT_EQ(std::set<std::string>(members.begin(), members.end()).size(), members.size())
            << "duplicate member";
        for (const std::string& member : members) {
            if (name == "core")
                core_members.insert(member);
            else
                EXPECT_TRUE(manifest.rules.contains(member) || manifest.bundles.contains(member))
                    << member;
        }
    }
    std::set<std::string> core_groups;
    for (const auto& [name, manifest] : catalogue()) {
        if (name.starts_with("core:"))
            core_groups.insert(std::string(name) + ":default");
    }
    EXPECT_EQ(core_members, core_groups);
}

TEST(Catalogue, EveryRuleIsStoredUnderItsIdentifierWithoutDescriptions) {
    std::size_t rules = 0, bundles = 0, scoped = 0;
    for (const auto& [name, manifest] : catalogue()) {
        for (const auto& [key, rule] : manifest.rules) {
            SCOPED_TRACE(std::string(name) + " " + std::string(key));
            ++rules;
            EXPECT_EQ(rule.identifier, key);
            EXPECT_FALSE(rule.version.has_value());
            EXPECT_FALSE(rule.description.has_value());
            EXPECT_FALSE(rule.deny_scopes.has_value());
            EXPECT_FALSE(rule.target_platforms.has_value());
            // Scope lists exist only on the file-system scope permissions.
            const bool scope_permission = name == "fs" && key.starts_with("scope-");
            EXPECT_EQ(rule.allow_scopes.has_value(), scope_permission);
            scoped += scope_permission;
        }
        for (const auto& [key, bundle] : manifest.bundles) {
            ++bundles;
            EXPECT_EQ(bundle.identifier, key);
            EXPECT_EQ(bundle.description, "");
        }
    }
    EXPECT_EQ(rules, 482u);
    EXPECT_EQ(bundles, 151u);
    EXPECT_EQ(scoped, 75u);
}

// The groups of command permission pairs: every permission names one command, through the
// identifier of its stem, and has its partner.
TEST(Catalogue, PairGroupsHoldExactlyBothPermissionsOfEachCommand) {
    for (const auto& [name, manifest] : catalogue()) {
        if (name == "core" || name == "fs") {
            continue;
        }
        std::size_t allows = 0, denies = 0;
        for (const auto& [key, rule] : manifest.rules) {
            SCOPED_TRACE(std::string(name) + " " + std::string(key));
            const bool allow = key.starts_with("allow-");
            const TextListView named = allow ? rule.allow_commands : rule.deny_commands;
            const TextListView other = allow ? rule.deny_commands : rule.allow_commands;
            ASSERT_EQ(named.size(), 1u);
            EXPECT_TRUE(other.empty());
            EXPECT_EQ(key, (allow ? "allow-" : "deny-") + command_stem(named.front()));
            EXPECT_TRUE(manifest.rules.contains((allow ? "deny-" : "allow-") +
                                                command_stem(named.front())));
            (allow ? allows : denies) += 1;
        }
        EXPECT_EQ(allows, denies) << name;
    }
}

// An identifier may recur across groups; each group holds an entry of its own.
TEST(Catalogue, RecurringIdentifiersAreSeparateEntries) {
    std::map<std::string, std::set<std::size_t>, std::less<>> rows;
    std::size_t recurring = 0;
    for (const auto& [name, manifest] : catalogue()) {
        for (const auto& [key, rule] : manifest.rules) {
            auto& seen = rows[std::string(key)];
            recurring += !seen.empty();
            EXPECT_TRUE(seen.insert(rule.row).second) << key << " in " << name << " shares a row";
        }
    }
    EXPECT_GT(recurring, 0u); // "allow-new" alone is in three groups
}

// No identifier of the web-view group is a key of another group.
TEST(Catalogue, WebviewIdentifiersAreItsOwn) {
    for (const auto& [key, rule] : group("core:webview").rules) {
        for (const auto& [name, manifest] : catalogue()) {
            if (name != "core:webview") {
                EXPECT_FALSE(manifest.rules.contains(key)) << key << " in " << name;
            }
        }
    }
}

} // namespace
} // namespace varnek
