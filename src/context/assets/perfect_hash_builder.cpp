/*
 * Searches for a hash-and-displace layout with exactly one slot per key. Under one hash key,
 * layout_with_key groups the keys into buckets of about five. Starting with the largest bucket, it
 * gives each bucket the first displacement pair that sends all its keys to free, distinct slots.
 * build_perfect_hash refuses duplicates, then tries up to 64 hash keys in turn.
 */
#include "src/context/assets/perfect_hash_builder.hpp"

#include <algorithm>
#include <set>

namespace varnek {
namespace {

constexpr std::size_t KEYS_PER_BUCKET = 5;
constexpr int KEY_ATTEMPTS = 64;

// Places every bucket under one hash key, largest buckets first while most slots are free.
std::optional<PerfectHashLayout> layout_with_key(std::uint64_t key,
                                                 std::span<const std::string_view> keys) {
    const std::size_t n = keys.size();
    // Rounds up, so 7 keys give 2 buckets; lookups take the bucket modulo the displacement count,
    // which equals this number.
    const std::size_t bucket_count = (n + KEYS_PER_BUCKET - 1) / KEYS_PER_BUCKET;

    std::vector<PerfectHashes> hashes;
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < n; ++i) {
        hashes.push_back(perfect_hashes(key, keys[i]));
        buckets[hashes.back().bucket % bucket_count].push_back(i);
    }
    std::vector<std::size_t> by_size(bucket_count);
    for (std::size_t b = 0; b < bucket_count; ++b)
        by_size[b] = b;
    // A stable sort, so equal-sized buckets keep index order and a given key always yields the
    // same layout.
    std::stable_sort(by_size.begin(), by_size.end(), [&](std::size_t a, std::size_t b) {
        return buckets[a].size() > buckets[b].size();
    });

    // order starts filled with n, the mark of a free slot; there are exactly n slots, so a
    // finished layout leaves none free.
    PerfectHashLayout layout{key, std::vector<Displacement>(bucket_count),
                             std::vector<std::size_t>(n, n)};
    std::vector<std::size_t> slots;
    for (std::size_t b : by_size) {
        // An empty bucket needs no search and keeps displacement {0, 0}.
        bool placed = buckets[b].empty();
        // Up to n×n pairs are tried with d1 in the outer loop; the first pair that fits is kept.
        for (std::uint32_t d1 = 0; !placed && d1 < n; ++d1) {
            for (std::uint32_t d2 = 0; !placed && d2 < n; ++d2) {
                slots.clear();
                for (std::size_t i : buckets[b]) {
                    const std::size_t slot = displaced_slot(hashes[i], {d1, d2}, n);
                    // A slot taken by an earlier bucket, or already chosen within this bucket,
                    // rejects the pair.
                    if (layout.order[slot] != n ||
                        std::find(slots.begin(), slots.end(), slot) != slots.end())
                        break;
                    slots.push_back(slot);
                }
                if (slots.size() == buckets[b].size()) {
                    for (std::size_t k = 0; k < slots.size(); ++k)
                        layout.order[slots[k]] = buckets[b][k];
                    layout.displacements[b] = {d1, d2};
                    placed = true;
                }
            }
        }
        // A bucket that fits under no pair discards this hash key; the caller then tries the next
        // one.
        if (!placed)
            return std::nullopt;
    }
    return layout;
}

} // namespace

std::optional<PerfectHashLayout> build_perfect_hash(std::uint64_t first_key,
                                                    std::span<const std::string_view> keys) {
    if (std::set<std::string_view>(keys.begin(), keys.end()).size() != keys.size())
        return std::nullopt; // equal keys hash alike and never separate
    // No keys means no displacements, so every lookup answers none.
    if (keys.empty())
        return PerfectHashLayout{first_key, {}, {}};
    for (int attempt = 0; attempt < KEY_ATTEMPTS; ++attempt)
        if (auto layout = layout_with_key(first_key + 0x9E37'79B9'7F4A'7C15ULL * attempt, keys))
            return layout;
    return std::nullopt;
}

} // namespace varnek
