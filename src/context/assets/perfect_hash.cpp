/*
 * Derives the per-key hashes and the slot lookup shared by the perfect-hash maps and their
 * builder.
 */
#include "src/context/assets/perfect_hash.hpp"

#include "src/context/hash_seed.hpp"

namespace varnek {

PerfectHashes perfect_hashes(std::uint64_t key, std::string_view text) noexcept {
    // Two siphash13 runs whose seeds differ only in the second word: h1's high half picks the
    // bucket, its low half is f1, and h2's low half is f2.
    const std::uint64_t h1 = siphash13(HashSeed{key, 0}, text);
    const std::uint64_t h2 = siphash13(HashSeed{key, 1}, text);
    return {static_cast<std::uint32_t>(h1 >> 32), static_cast<std::uint32_t>(h1),
            static_cast<std::uint32_t>(h2)};
}

std::optional<std::size_t> perfect_hash_slot(std::uint64_t key,
                                             std::span<const Displacement> displacements,
                                             std::size_t slots, std::string_view text) noexcept {
    // Keeps both modulo operations off zero.
    if (slots == 0 || displacements.empty())
        return std::nullopt;
    const PerfectHashes h = perfect_hashes(key, text);
    return displaced_slot(h, displacements[h.bucket % displacements.size()], slots);
}

} // namespace varnek
