#pragma once

// The reader of a released child's output: a detached thread that owns the launcher's pipe ends.

#include "platform/os/unique_fd_posix.hpp"

#include <optional>
#include <sys/types.h>

namespace varnek {

// Reads and discards whatever arrives on either descriptor until both have ended (an absent one
// counts as ended), then, when `reaped` names a child, waits for that child's exit alone. Runs on
// a thread of its own; false, with the descriptors closed, when no thread could be started.
bool start_output_drain(UniqueFd output, UniqueFd error, std::optional<pid_t> reaped) noexcept;

} // namespace varnek
