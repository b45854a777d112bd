// The tables laid down at build time against the builder that they were generated from.

#include "src/context/permissions/catalogue.hpp"
#include "src/context/permissions/catalogue_view.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace varnek {
namespace {

// Copies each text of a view range into an owned string, so EXPECT_EQ can compare it with the
// builder's std::vector<std::string> fields, order included.
template <class Texts>
std::vector<std::string> strings(const Texts& texts) {
    std::vector<std::string> out;
    for (std::string_view text : texts) {
        out.emplace_back(text);
    }
    return out;
}

// Kind by kind, field by field, recursively.
void expect_same_scope(const ScopeEntry& built, const ScopeView& laid) {
    // The check relies on ScopeEntry and ScopeView listing their alternatives in corresponding
    // order. ASSERT stops here on a mismatch, before the std::get calls below, which would throw
    // std::bad_variant_access. A null needs no further check once the indexes agree.
    ASSERT_EQ(built.value.index(), laid.value.index());
    if (const auto* number = std::get_if<ScopeNumber>(&built.value)) {
        EXPECT_EQ(*number, std::get<ScopeNumber>(laid.value));
    } else if (const auto* flag = std::get_if<bool>(&built.value)) {
        EXPECT_EQ(*flag, std::get<bool>(laid.value));
    } else if (const auto* text = std::get_if<std::string>(&built.value)) {
        // The built side owns a std::string and the laid side is a std::string_view into the text
        // table, so they compare by contents.
        EXPECT_EQ(*text, std::get<std::string_view>(laid.value));
    } else if (const auto* list = std::get_if<ScopeEntry::List>(&built.value)) {
        const ScopeView::List& laid_list = std::get<ScopeView::List>(laid.value);
        ASSERT_EQ(list->size(), laid_list.size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            expect_same_scope((*list)[i], laid_list[i]);
        }
    } else if (const auto* map = std::get_if<ScopeEntry::Map>(&built.value)) {
        const ScopeView::Map& laid_map = std::get<ScopeView::Map>(laid.value);
        ASSERT_EQ(map->size(), laid_map.size());
        // Walks the laid map in step with the built one, since both are in key order. The find
        // check then confirms that the binary search lands on the very entry being iterated.
        auto laid_entry = laid_map.begin();
        for (const auto& [key, value] : *map) {
            EXPECT_EQ(key, laid_entry->first);
            expect_same_scope(value, laid_entry->second);
            EXPECT_EQ(laid_map.find(key), laid_entry);
            ++laid_entry;
        }
    }
}

// Passes when the list is absent on both sides. When it is present on both, sizes must match
// before the elements are compared one by one.
template <class Built, class Laid>
void expect_same_scope_list(const std::optional<Built>& built, const std::optional<Laid>& laid) {
    ASSERT_EQ(built.has_value(), laid.has_value());
    if (!built) {
        return;
    }
    ASSERT_EQ(built->size(), laid->size());
    for (std::size_t i = 0; i < built->size(); ++i) {
        expect_same_scope((*built)[i], (*laid)[i]);
    }
}

void expect_same_bundle(const PermissionBundle& built, const BundleView& laid) {
    EXPECT_EQ(built.identifier, laid.identifier);
    EXPECT_EQ(built.description, laid.description);
    // Member lists are compared as vectors, so a difference in order fails just as a missing
    // member does.
    EXPECT_EQ(built.members, strings(laid.members));
}

void expect_same_rule(const PermissionRule& built, const RuleView& laid) {
    EXPECT_EQ(built.identifier, laid.identifier);
    EXPECT_EQ(built.version, laid.version);
    EXPECT_EQ(built.description, laid.description);
    EXPECT_EQ(built.allow_commands, strings(laid.allow_commands));
    EXPECT_EQ(built.deny_commands, strings(laid.deny_commands));
    expect_same_scope_list(built.allow_scopes, laid.allow_scopes);
    expect_same_scope_list(built.deny_scopes, laid.deny_scopes);
    // PlatformListView yields Platform values by index, so it is copied into a vector to compare
    // it with the builder's list.
    ASSERT_EQ(built.target_platforms.has_value(), laid.target_platforms.has_value());
    if (built.target_platforms) {
        EXPECT_EQ(*built.target_platforms, std::vector<Platform>(laid.target_platforms->begin(),
                                                                 laid.target_platforms->end()));
    }
}

// Both maps in the same order, and every key found again by lookup in the view.
template <class BuiltMap, class LaidMap, class F>
void expect_same_map(const BuiltMap& built, const LaidMap& laid, F&& expect_same_value) {
    // The sizes are asserted first so laid_entry cannot be advanced past the end during the walk
    // below.
    ASSERT_EQ(built.size(), laid.size());
    auto laid_entry = laid.begin();
    for (const auto& [key, value] : built) {
        SCOPED_TRACE(key);
        EXPECT_EQ(key, laid_entry->first);
        expect_same_value(value, laid_entry->second);
        // Iterator equality compares only row indexes, so this proves find returns the iterated
        // row itself, not just an equal key.
        EXPECT_EQ(laid.find(key), laid_entry);
        EXPECT_TRUE(laid.contains(key));
        ++laid_entry;
    }
    // Guards against the laid map having extra trailing rows, in case size() disagrees with
    // iteration.
    EXPECT_EQ(laid_entry, laid.end());
}

TEST(CatalogueTables, HoldWhatTheBuilderGivesEntryByEntry) {
    const PermissionCatalogue built = build_permission_catalogue();
    const CatalogueView laid = stock_permission_catalogue();
    // The outer map runs over the groups. For each group, the lambda recurses into the rules and
    // bundles maps with the per-entry checkers.
    expect_same_map(built, laid, [](const PermissionManifest& manifest, const ManifestView& view) {
        ASSERT_EQ(manifest.default_bundle.has_value(), view.default_bundle.has_value());
        if (manifest.default_bundle) {
            expect_same_bundle(*manifest.default_bundle, *view.default_bundle);
        }
        expect_same_map(manifest.rules, view.rules, expect_same_rule);
        expect_same_map(manifest.bundles, view.bundles, expect_same_bundle);
        ASSERT_EQ(manifest.scope_schema.has_value(), view.scope_schema.has_value());
        if (manifest.scope_schema) {
            expect_same_scope(*manifest.scope_schema, *view.scope_schema);
        }
    });
}

// Keys that fall between, before and after the stored ones find nothing.
TEST(CatalogueTables, LookupsOfAbsentKeysFindNothing) {
    const CatalogueView laid = stock_permission_catalogue();
    // The keys cover the empty string, a stored name's prefix ("core:"), a key just past one
    // ("core:apps"), a key sorting after every "core" name ("corf"), and a key after the last
    // name. The last one makes the lower bound reach the end of the range.
    for (std::string_view key : {"", "a", "core:", "core:apps", "corf", "zzz", "shell-"}) {
        EXPECT_FALSE(laid.contains(key)) << key;
    }
    const RuleMapView rules = laid.at("core:menu").rules;
    for (std::string_view key : {"allow-", "allow-remove-a", "allow-remove-atx", "deny-textz"}) {
        EXPECT_EQ(rules.find(key), rules.end()) << key;
    }
    // A default CatalogueView has no tables and a count of 0. The binary search loop never runs,
    // and the final bounds check fails before any table is read.
    EXPECT_FALSE(CatalogueView{}.contains("core"));
    EXPECT_TRUE(CatalogueView{}.empty());
    // A qualified default-set identifier is not a group name, so at() takes its throwing path.
    EXPECT_THROW(laid.at("core:window:default"), std::out_of_range);
}

} // namespace
} // namespace varnek
