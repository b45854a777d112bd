#pragma once

// Watching one child for its exit and collecting exactly that child.

#include "platform/os/unique_fd_posix.hpp"

#include <sys/types.h>

namespace varnek {

// A descriptor that becomes readable once the child has ended (a pidfd); empty where the
// kernel has none (before Linux 5.3).
UniqueFd open_exit_watch(pid_t pid) noexcept;

// Waits for the child to end and collects it. Through the pidfd where there is one, which names
// that process even where its pid has been given out again (someone else's wait collected it);
// by pid where there is none, or where the kernel cannot wait on a pidfd (before Linux 5.4).
void collect_child(const UniqueFd& exit_watch, pid_t pid) noexcept;

} // namespace varnek
