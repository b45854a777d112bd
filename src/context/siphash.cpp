// SipHash-1-3: one compression round per 8-byte word, three finalisation rounds.

#include "src/context/hash_seed.hpp"

#include <cstring>

namespace varnek {
namespace {

// Callers pass shift counts from 13 to 32 only, so neither shift reaches 64.
constexpr std::uint64_t rotl(std::uint64_t x, int b) noexcept {
    return (x << b) | (x >> (64 - b));
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() noexcept {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }

    // Each word enters v3 before the single round and v0 after it.
    void absorb(std::uint64_t m) noexcept {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

// Reads from the last byte to the first, so p[0] lands in the low byte whatever the host byte
// order.
std::uint64_t load_le64(const unsigned char* p) noexcept {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

} // namespace

std::uint64_t siphash13(const HashSeed& seed, std::string_view bytes) noexcept {
    SipState s{seed.k0 ^ 0x736f6d6570736575ULL, seed.k1 ^ 0x646f72616e646f6dULL,
               seed.k0 ^ 0x6c7967656e657261ULL, seed.k1 ^ 0x7465646279746573ULL};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // Rounds down to a multiple of 8: for 11 bytes, one full word is absorbed and 3 bytes remain.
    const std::size_t full = bytes.size() / 8 * 8;
    for (std::size_t i = 0; i < full; i += 8)
        s.absorb(load_le64(data + i));

    unsigned char tail[8] = {};
    if (bytes.size() > full)
        std::memcpy(tail, data + full, bytes.size() - full);
    // The final word holds the leftover bytes at its low end and the length modulo 256 in its top
    // byte; an empty input absorbs just 0.
    s.absorb(load_le64(tail) | (static_cast<std::uint64_t>(bytes.size() & 0xff) << 56));

    // Marks the start of finalisation, which runs three rounds as SipHash-1-3 requires.
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

} // namespace varnek
