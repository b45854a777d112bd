#pragma once

// Lays out a perfect-hash map over distinct keys, the way a build step would for the program's
// pages. Used by tests to build non-empty asset tables.

#include "src/context/assets/perfect_hash.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace varnek {

struct PerfectHashLayout {
    std::uint64_t key = 0; // the hash key that separated every key
    std::vector<Displacement> displacements;
    std::vector<std::size_t> order; // order[slot]: the index of the key stored in that slot
};

// Tries hash keys from first_key on until every key gets a slot of its own; none when the keys
// are not distinct.
std::optional<PerfectHashLayout> build_perfect_hash(std::uint64_t first_key,
                                                    std::span<const std::string_view> keys);

} // namespace varnek
