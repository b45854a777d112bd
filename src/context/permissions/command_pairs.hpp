#pragma once

// Groups made of command permission pairs: for each command, "allow-" + stem allows it alone and
// "deny-" + stem denies it alone.

#include "src/context/permissions/permission_model.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnek {

// The command name with every underscore replaced by a hyphen.
std::string command_stem(std::string_view command);

PermissionRule allow_command_rule(std::string_view command);
PermissionRule deny_command_rule(std::string_view command);

// One group of command permission pairs, as constant data; the catalogue names the group.
struct PairGroupTable {
    std::span<const std::string_view> commands;        // ascending
    std::span<const std::string_view> default_members; // stored order
};

PermissionBundle default_bundle_of(std::span<const std::string_view> members);

// The group's manifest: its default set, both permissions of every command, no sets.
PermissionManifest build_pair_group(const PairGroupTable& table);

// Inserts the entries one by one in ascending byte order of their identifiers.
template <class V>
void insert_in_key_order(OrderedMap<V>& map, std::vector<V> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const V& a, const V& b) { return ByteOrder{}(a.identifier, b.identifier); });
    for (V& entry : entries) {
        std::string key = entry.identifier;
        ordered_map_insert(map, std::move(key), std::move(entry));
    }
}

} // namespace varnek
