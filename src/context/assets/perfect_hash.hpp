#pragma once

// Hash-and-displace perfect hashing over constant keys. Each key hashes to a bucket and two
// 32-bit values; the bucket's displacement pair turns those into the key's slot, so a lookup
// is one hash, one table read and one comparison.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace varnek {

struct Displacement {
    std::uint32_t d1 = 0;
    std::uint32_t d2 = 0;
};

struct PerfectHashes {
    std::uint32_t bucket{};
    std::uint32_t f1{};
    std::uint32_t f2{};
};

PerfectHashes perfect_hashes(std::uint64_t key, std::string_view text) noexcept;

// The slot a displacement pair gives a key's hashes; the builder and the lookup must agree on it.
constexpr std::size_t displaced_slot(const PerfectHashes& h, Displacement d,
                                     std::size_t slots) noexcept {
    const std::uint64_t mixed =
        static_cast<std::uint64_t>(d.d2) + static_cast<std::uint64_t>(h.f1) * d.d1 + h.f2;
    return static_cast<std::size_t>(mixed % slots);
}

// The slot of a text among `slots` entries, given the map's displacements; none for an empty
// map. The caller compares the entry at the slot with the text.
std::optional<std::size_t> perfect_hash_slot(std::uint64_t key,
                                             std::span<const Displacement> displacements,
                                             std::size_t slots, std::string_view text) noexcept;

// A perfect-hash map as constant data: its key, displacements and entries in slot order.
template <class Entry>
struct PerfectHashMap {
    std::uint64_t key = 0;
    std::span<const Displacement> displacements{};
    std::span<const Entry> entries{};

    // Entry provides `std::string_view path`.
    const Entry* find(std::string_view text) const noexcept {
        auto slot = perfect_hash_slot(key, displacements, entries.size(), text);
        if (!slot || entries[*slot].path != text)
            return nullptr;
        return &entries[*slot];
    }
};

} // namespace varnek
