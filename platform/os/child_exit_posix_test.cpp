#include "platform/os/child_exit_posix.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnek {
namespace {

// A child that ends at once; with `pid`, one that gets exactly that pid (clone3's set_tid, which
// needs CAP_SYS_ADMIN). -1 with errno where none was made.
pid_t start_ending_child(pid_t pid = 0) {
    clone_args args{};
    args.exit_signal = SIGCHLD;
    if (pid != 0) {
        args.set_tid = reinterpret_cast<std::uintptr_t>(&pid);
        args.set_tid_size = 1;
    }
    const long made = ::syscall(SYS_clone3, &args, sizeof args);
    if (made == 0)
        ::syscall(SYS_exit_group, 0); // nothing of the parent's runs here
    return static_cast<pid_t>(made);
}

void wait_until_ended(const UniqueFd& exit_watch) {
    pollfd entry{exit_watch.get(), POLLIN, 0};
    while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
}

TEST(CollectChild, CollectsTheWatchedChild) {
    const pid_t child = start_ending_child();
    ASSERT_GT(child, 0) << std::strerror(errno);
    const UniqueFd watch = open_exit_watch(child);
    ASSERT_TRUE(watch) << "this kernel gives no pidfd";
    collect_child(watch, child);
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// Someone else's wait collected the watched child and its pid went to a new child: that one is
// not taken from its owner.
TEST(CollectChild, LeavesANewChildWithTheSamePidAlone) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const pid_t first = start_ending_child();
        ASSERT_GT(first, 0) << std::strerror(errno);
        const UniqueFd watch = open_exit_watch(first);
        ASSERT_TRUE(watch) << "this kernel gives no pidfd";
        wait_until_ended(watch);
        ASSERT_EQ(::waitpid(first, nullptr, 0), first);

        const pid_t second = start_ending_child(first);
        if (second < 0 && errno == EEXIST)
            continue; // another process took the pid meanwhile
        if (second < 0 && (errno == EPERM || errno == ENOSYS || errno == E2BIG))
            GTEST_SKIP() << "a child cannot be given a chosen pid here: " << std::strerror(errno);
        ASSERT_EQ(second, first) << std::strerror(errno);
        siginfo_t info{};
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(second), &info, WEXITED | WNOWAIT), 0);

        collect_child(watch, first);
        EXPECT_EQ(::waitpid(second, nullptr, WNOHANG), second) << "the new child was collected";
        return;
    }
    FAIL() << "the ended child's pid was always taken by another process";
}

} // namespace
} // namespace varnek
