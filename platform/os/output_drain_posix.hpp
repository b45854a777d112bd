#pragma once

// The reader of a released child's output: a detached thread that owns the launcher's pipe ends.

#include "platform/os/unique_fd_posix.hpp"

#include <optional>
#include <sys/types.h>

namespace varnek {

// Reads and discards whatever arrives on either descriptor until both have ended (an absent one
// counts as ended). When `reaped` names a child, waits for that child's exit alone: as soon as it
// ends where the kernel gives a pidfd to watch beside the pipes (a child of its own may hold them
// long after), otherwise once both pipes have ended. Runs on a thread of its own; false, with the
// descriptors closed, when no thread could be started.
bool start_output_drain(UniqueFd output, UniqueFd error, std::optional<pid_t> reaped) noexcept;

} // namespace varnek
