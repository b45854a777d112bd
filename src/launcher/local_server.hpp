#pragma once

// The local Node.js server: started once, polled once, then let go. It is never waited for,
// stopped or restarted, and it outlives the launcher.

#include "platform/os/paths.hpp"
#include "platform/os/process.hpp"

#include <cstdint>

namespace varnek {

// Starts node_runtime on server_script with PORT and HOSTNAME set and writes
// LOG_SERVER_STARTED_PREFIX; a start that fails is fatal.
ChildProcess start_local_server(const Path& node_runtime, const Path& server_script,
                                const Path& working_folder);

enum class ServerCheck : std::uint8_t { Running, Exited, Unclear };

// Sleeps SERVER_STARTUP_WAIT, polls once, writes LOG_SERVER_RUNNING, LOG_SERVER_EXITED_PREFIX or
// LOG_SERVER_CHECK_WARNING_PREFIX.
ServerCheck check_server_alive(ChildProcess& server);

// Closes the launcher's handles of the server; the server keeps running. Its output is read and
// discarded from then on, so that its writes keep succeeding while the launcher lives; after a
// check that found it ended, the launcher ends at once, and the pipes are simply closed.
void release_child_process(ChildProcess server, ServerCheck check) noexcept;

} // namespace varnek
