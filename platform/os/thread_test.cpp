/*
 * Exercises the POSIX thread layer: naming, stack size, thread ids, turning a FatalUnwind into an
 * empty result, the unnamed default, a creation error, and the minimum length of sleep_for.
 */
#include "platform/os/thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <string>

namespace varnek {
namespace {

TEST(NamedThread, RunsTheBodyWithItsNameAndStack) {
    auto thread = spawn_named_thread("generated umbral context creation", 8 * 1024 * 1024, [] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        std::size_t stack = 0;
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        // Reports through the returned string so the values travel back via join_thread. The stack
        // is checked as at least the request because the size is rounded up to pages.
        return std::string(current_thread_name()) + "|" + std::to_string(stack >= 8 * 1024 * 1024) +
               "|" + std::to_string(current_thread_id() != 0);
    });
    ASSERT_TRUE(thread.ok());
    EXPECT_EQ(join_thread(std::move(thread).value()), "generated umbral context creation|1|1");
}

TEST(NamedThread, AFatalUnwindBecomesTheFailureIndication) {
    bool released = false;
    struct Owned {
        bool* flag;
        ~Owned() { *flag = true; }
    };
    auto thread = spawn_named_thread("failing", 64 * 1024, [&released]() -> int {
        Owned owned{&released};
        // Owned's destructor runs while the exception unwinds, before the thread records the
        // failure.
        throw FatalUnwind{};
    });
    ASSERT_TRUE(thread.ok());
    EXPECT_EQ(join_thread(std::move(thread).value()), std::nullopt);
    EXPECT_TRUE(released);
}

TEST(ThreadNames, UnnamedUntilNamed) {
    std::string seen;
    auto raw = spawn_raw_thread("", 0, [&seen] { seen = current_thread_name(); });
    ASSERT_TRUE(raw.ok());
    EXPECT_TRUE(raw->join());
    EXPECT_EQ(seen, "<unnamed>");
    // A thread not started by spawn_raw_thread never sets a name, so it sees the same default.
    std::thread plain([&seen] { seen = current_thread_name(); });
    plain.join();
    EXPECT_EQ(seen, "<unnamed>");
}

TEST(ThreadCreation, AnImpossibleStackIsASystemError) {
    // A 2^62-byte stack cannot be set up, so pthread's error code comes back as the SystemError.
    auto thread = spawn_named_thread("huge", std::size_t{1} << 62, [] { return 0; });
    ASSERT_FALSE(thread.ok());
    EXPECT_NE(thread.error().code, 0);
}

TEST(SleepFor, SleepsAtLeastThatLong) {
    const auto start = std::chrono::steady_clock::now();
    sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

} // namespace
} // namespace varnek
