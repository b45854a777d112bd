#include "platform/os/child_exit_posix.hpp"

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnek {
namespace {

void collect_by_pid(pid_t pid) noexcept {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

// The system call itself: glibc's wrapper is younger than the kernel's call.
UniqueFd open_exit_watch(pid_t pid) noexcept {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0)
        return UniqueFd(static_cast<int>(fd));
#endif
    (void)pid;
    return UniqueFd();
}

void collect_child(const UniqueFd& exit_watch, pid_t pid) noexcept {
    if (exit_watch) {
        siginfo_t info{};
        int waited = 0;
        while ((waited = ::waitid(P_PIDFD, static_cast<id_t>(exit_watch.get()), &info, WEXITED)) <
                   0 &&
               errno == EINTR) {
        }
        // ECHILD: already collected by someone else; the pid is no longer this child's.
        if (waited == 0 || errno != EINVAL)
            return;
    }
    collect_by_pid(pid);
}

} // namespace varnek
