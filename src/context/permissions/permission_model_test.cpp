/*
 * Tests the storage rules of the permission catalogue: byte-wise key order, string_view lookups in
 * an OrderedMap, ordered_map_insert replacing a value and returning the earlier one, strict kind
 * equality of scope values, and absent versus empty optional lists.
 */
#include "src/context/permissions/permission_model.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace varnek {
namespace {

TEST(ByteOrder, SortsByUnsignedBytesAndPrefixesFirst) {
    struct Case {
        std::string_view smaller, larger;
    };
    const Case cases[] = {
        {"core", "core:app"},
        {"core:menu", "core:path"},
        {"core:window", "dialog"},
        {"allow-remove", "allow-remove-at"},  // prefix first
        {"allow-remove-at", "allow-removes"}, // hyphen below letters
        {"allow-set-icon-as-template", "allow-set-menu"},
        {"scope-app-recursive", "scope-appcache"},
        {"scope-temp-recursive", "scope-template"},
        {"", "a"},
        {"Z", "a"},
        {"\x7f", "\x80"}, // a signed comparison would put 0x80 first
        {std::string_view("a\0b", 3), "ab"},
    };
    const ByteOrder less;
    // Each pair is checked both ways and against itself, so the order must be strict: true one
    // way, false the other, and false for equal keys.
    for (const Case& c : cases) {
        EXPECT_TRUE(less(c.smaller, c.larger)) << c.smaller << " < " << c.larger;
        EXPECT_FALSE(less(c.larger, c.smaller)) << c.larger << " < " << c.smaller;
        EXPECT_FALSE(less(c.smaller, c.smaller));
    }
}

TEST(OrderedMap, LooksUpByStringViewAndIteratesInByteOrder) {
    OrderedMap<int> map;
    // The key that begins with byte 0xc3 iterates after every ASCII key, because its first byte is
    // larger.
    for (const char* key : {"allow-set-icon-as-template", "allow-set-icon", "allow-set-menu",
                            "\xc3\xa9", "allow-set"}) {
        map[key] = 1;
    }
    std::string keys;
    for (const auto& [key, value] : map) {
        keys += key + ",";
    }
    EXPECT_EQ(keys, "allow-set,allow-set-icon,allow-set-icon-as-template,allow-set-menu,\xc3\xa9,");
    EXPECT_NE(map.find(std::string_view("allow-set-menu")), map.end());
    // A lookup matches whole keys only, so a prefix of a stored key finds nothing.
    EXPECT_EQ(map.find(std::string_view("allow-set-men")), map.end());
}

TEST(OrderedMapInsert, ReturnsTheEarlierValueAndKeepsTheNewOne) {
    OrderedMap<PermissionBundle> bundles;
    const PermissionBundle first{"deny-default", "", {"a"}};
    const PermissionBundle second{"deny-default", "", {"b", "c"}};

    // The first insert of a key returns nullopt. The second returns the replaced value and leaves
    // one entry that holds the new one.
    EXPECT_EQ(ordered_map_insert(bundles, "deny-default", first), std::nullopt);
    const std::optional<PermissionBundle> earlier =
        ordered_map_insert(bundles, "deny-default", second);
    ASSERT_TRUE(earlier.has_value());
    EXPECT_EQ(*earlier, first);
    EXPECT_EQ(bundles.size(), 1u);
    EXPECT_EQ(bundles.at("deny-default"), second);
}

TEST(ScopeEntry, MapEntriesReplaceByKeyAndKeepByteOrder) {
    ScopeEntry::Map map;
    EXPECT_EQ(ordered_map_insert(map, "path", ScopeEntry("$APPDATA")), std::nullopt);
    EXPECT_EQ(ordered_map_insert(map, "deny", ScopeEntry(true)), std::nullopt);
    const std::optional<ScopeEntry> earlier = ordered_map_insert(map, "path", ScopeEntry("$TEMP"));
    ASSERT_TRUE(earlier.has_value());
    EXPECT_EQ(*earlier, ScopeEntry("$APPDATA"));
    // "deny" was inserted second but iterates first, since the map orders by bytes and not by
    // insertion.
    EXPECT_EQ(map.begin()->first, "deny");
    EXPECT_EQ(map.at("path"), ScopeEntry("$TEMP"));

    // Values of different kinds never compare equal, even when they look alike.
    EXPECT_NE(ScopeEntry(nullptr), ScopeEntry(false));
    // Integer 1 and double 1.0 are different variant alternatives, so the defaulted equality finds
    // them unequal.
    EXPECT_NE(ScopeEntry(ScopeNumber{std::int64_t{1}}), ScopeEntry(ScopeNumber{1.0}));
    EXPECT_NE(ScopeEntry(ScopeEntry::List{}), ScopeEntry(ScopeEntry::Map{}));
}

TEST(PermissionRule, AbsentListsDifferFromEmptyOnes) {
    PermissionRule absent;
    absent.identifier = "scope";
    PermissionRule empty = absent;
    // emplace() makes the list present but empty, and the defaulted equality tells that apart from
    // an absent list.
    empty.allow_scopes.emplace();
    EXPECT_NE(absent, empty);
    EXPECT_FALSE(absent.allow_scopes.has_value());
    EXPECT_TRUE(empty.allow_scopes.has_value() && empty.allow_scopes->empty());
}

} // namespace
} // namespace varnek
