/*
 * Checks siphash13 against fixed expected hashes and checks that KeyedHasher follows its seed. It
 * also checks that new_hash_seed counts k0 up within one thread while each new thread draws its
 * own keys.
 */
#include "src/context/hash_seed.hpp"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace varnek {
namespace {

TEST(SipHash13, MatchesReferenceValues) {
    // Key 00..0f, messages 00..(n-1).
    const HashSeed seed{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    const struct {
        std::size_t length;
        std::uint64_t hash;
    } cases[] = {
        {0, 0xabac0158050fc4dcULL},
        {15, 0xd320d86d2a519956ULL},
        {64, 0xf17997ec4b4a6065ULL},
    };
    for (const auto& c : cases) {
        std::string message;
        for (std::size_t i = 0; i < c.length; ++i)
            message.push_back(static_cast<char>(i));
        EXPECT_EQ(siphash13(seed, message), c.hash) << "length " << c.length;
    }
}

TEST(KeyedHasher, DependsOnTheSeed) {
    const KeyedHasher a(HashSeed{1, 2});
    // Differs from a only in k0, so a changed hash shows the first key takes part.
    const KeyedHasher b(HashSeed{2, 2});
    // A literal and a std::string with the same bytes hash alike, since both go through
    // string_view.
    EXPECT_EQ(a("main"), a(std::string("main")));
    EXPECT_NE(a("main"), b("main"));
}

// Runs new_hash_seed count times on a thread of its own, so the thread_local pair starts empty;
// join ends before the vector is read.
std::vector<HashSeed> seeds_on_new_thread(int count) {
    std::vector<HashSeed> seeds;
    std::thread([&] {
        for (int i = 0; i < count; ++i)
            seeds.push_back(new_hash_seed());
    }).join();
    return seeds;
}

TEST(NewHashSeed, CountsUpTheFirstKeyAndKeepsTheSecond) {
    const auto seeds = seeds_on_new_thread(5);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        EXPECT_EQ(seeds[i].k0, seeds[0].k0 + i);
        EXPECT_EQ(seeds[i].k1, seeds[0].k1);
    }
}

TEST(NewHashSeed, EachThreadDrawsFreshKeys) {
    const HashSeed first = seeds_on_new_thread(1).front();
    const HashSeed second = seeds_on_new_thread(1).front();
    // 128 random bits each: equal halves would mean the keys were not drawn per thread.
    EXPECT_NE(first.k0, second.k0);
    EXPECT_NE(first.k1, second.k1);
}

} // namespace
} // namespace varnek
