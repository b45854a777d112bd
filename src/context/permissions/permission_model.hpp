#pragma once

// The data of the permission catalogue: permissions, permission sets and the manifests that group
// them, all in ordered maps whose keys sort byte by byte. Absent and empty are kept apart
// throughout: an absent optional list is not an empty one.

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace varnek {

// Byte-wise key order: the first differing byte decides, compared as an unsigned byte, and a key
// sorts before every longer key that it begins. Transparent, so lookups take a string_view.
struct ByteOrder {
    using is_transparent = void;

    bool operator()(std::string_view a, std::string_view b) const noexcept {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        // memcmp compares as unsigned char, whatever the signedness of char.
        const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
        return order != 0 ? order < 0 : a.size() < b.size();
    }
};

template <class V>
using OrderedMap = std::map<std::string, V, ByteOrder>;

// Stores value under key and hands back the value that was there before, if any.
template <class V>
std::optional<V> ordered_map_insert(OrderedMap<V>& map, std::string key, V value) {
    auto [slot, inserted] = map.try_emplace(std::move(key), std::move(value));
    if (inserted) {
        return std::nullopt;
    }
    // try_emplace left value untouched, so it still holds the new value.
    std::optional<V> earlier(std::move(slot->second));
    slot->second = std::move(value);
    return earlier;
}

// A JSON number: whole numbers keep their exact 64-bit value.
using ScopeNumber = std::variant<std::int64_t, std::uint64_t, double>;

// A scope value, shaped like a JSON value.
struct ScopeEntry {
    using List = std::vector<ScopeEntry>;
    using Map = OrderedMap<ScopeEntry>;
    using Value = std::variant<std::nullptr_t, bool, ScopeNumber, std::string, List, Map>;

    Value value = nullptr;

    ScopeEntry() = default;
    ScopeEntry(std::nullptr_t) {}
    ScopeEntry(bool flag) : value(flag) {}
    ScopeEntry(ScopeNumber number) : value(number) {}
    ScopeEntry(std::string text) : value(std::move(text)) {}
    ScopeEntry(const char* text) : value(std::string(text)) {}
    ScopeEntry(List list) : value(std::move(list)) {}
    ScopeEntry(Map map) : value(std::move(map)) {}

    friend bool operator==(const ScopeEntry&, const ScopeEntry&) = default;
};

// The platforms to which a permission may be limited.
enum class Platform { Linux, MacOS, Windows, Android, IOS };

// One permission.
struct PermissionRule {
    std::string identifier;
    std::optional<std::uint64_t> version;
    std::optional<std::string> description;
    std::vector<std::string> allow_commands;
    std::vector<std::string> deny_commands;
    std::optional<std::vector<ScopeEntry>> allow_scopes;
    std::optional<std::vector<ScopeEntry>> deny_scopes;
    std::optional<std::vector<Platform>> target_platforms;

    friend bool operator==(const PermissionRule&, const PermissionRule&) = default;
};

// A named set of permissions; members keep their stored order.
struct PermissionBundle {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;

    friend bool operator==(const PermissionBundle&, const PermissionBundle&) = default;
};

// One group of the catalogue.
struct PermissionManifest {
    std::optional<PermissionBundle> default_bundle;
    OrderedMap<PermissionRule> rules;
    OrderedMap<PermissionBundle> bundles;
    std::optional<ScopeEntry> scope_schema;

    friend bool operator==(const PermissionManifest&, const PermissionManifest&) = default;
};

// Every group, keyed by group name ("core", "core:window", "fs", ...).
using PermissionCatalogue = OrderedMap<PermissionManifest>;

} // namespace varnek
