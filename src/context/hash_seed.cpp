/*
 * Hands out hash-map seeds per thread: one 128-bit draw from the system per thread, then the first
 * key counts up by one per call.
 */
#include "src/context/hash_seed.hpp"

#include "src/context/os_random.hpp"

#include <array>
#include <cstring>
#include <optional>

namespace varnek {

HashSeed new_hash_seed() {
    thread_local std::optional<HashSeed> current;
    if (!current) {
        std::array<std::uint8_t, 16> bytes{};
        fill_os_random(bytes);
        HashSeed seed;
        std::memcpy(&seed.k0, bytes.data(), 8);
        std::memcpy(&seed.k1, bytes.data() + 8, 8);
        current = seed;
    }
    // The pair is copied out before the increment, so the first call returns the drawn keys and
    // later calls return k0+1, k0+2 and so on.
    const HashSeed given = *current;
    ++current->k0;
    return given;
}

} // namespace varnek
