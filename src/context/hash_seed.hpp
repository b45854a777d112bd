#pragma once

// Seeds and hashing of the context's hash maps. Every map gets its own keys so that the layout
// of one map tells nothing about another; a thread draws its keys from the operating system once.

#include "platform/os/paths.hpp"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace varnek {

// The two 64-bit keys that seed one hash map.
struct HashSeed {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;

    friend bool operator==(const HashSeed&, const HashSeed&) = default;
};

// The calling thread's current pair; the first key grows by one after every request. The first
// request on a thread fills the pair with 128 random bits from the operating system.
HashSeed new_hash_seed();

// SipHash-1-3 of the bytes under the seed.
std::uint64_t siphash13(const HashSeed& seed, std::string_view bytes) noexcept;

// The hasher of every KeyedHashMap: SipHash-1-3 keyed by the map's own seed.
class KeyedHasher {
public:
    KeyedHasher() = default;
    explicit KeyedHasher(HashSeed seed) noexcept : seed_(seed) {}

    const HashSeed& seed() const noexcept { return seed_; }

    template <class Text>
    requires std::convertible_to<const Text&, std::string_view> std::size_t
    operator()(const Text& text) const noexcept {
        return static_cast<std::size_t>(siphash13(seed_, std::string_view(text)));
    }
    std::size_t operator()(const Path& path) const noexcept {
        const auto& native = path.native();
        return static_cast<std::size_t>(
            siphash13(seed_, std::string_view(reinterpret_cast<const char*>(native.data()),
                                              native.size() * sizeof(native[0]))));
    }

private:
    HashSeed seed_;
};

template <class K, class V>
using KeyedHashMap = std::unordered_map<K, V, KeyedHasher>;

// An empty map seeded by new_hash_seed; allocates nothing until its first insertion.
template <class K, class V>
KeyedHashMap<K, V> new_keyed_hash_map() {
    return KeyedHashMap<K, V>(0, KeyedHasher(new_hash_seed()));
}

} // namespace varnek
