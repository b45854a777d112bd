/*
 * Starts the Node.js server as a child with piped output, checks it once after a fixed wait, then
 * hands its handles to release_process. The check's outcome (Running, Exited or Unclear) chooses
 * how the pipes are released and tells the caller whether to go on.
 */
#include "src/launcher/local_server.hpp"

#include "platform/os/thread.hpp"
#include "src/failure/fatal_sites.hpp"
#include "src/launcher/log_lines.hpp"
#include "src/launcher/names.hpp"
#include "src/launcher/stderr_writer.hpp"

#include <string>

namespace varnek {

ChildProcess start_local_server(const Path& node_runtime, const Path& server_script,
                                const Path& working_folder) {
    ProcessSpec spec{.program = node_runtime};
    spec.arguments.push_back(server_script);
    spec.working_folder = working_folder;
    // The child listens on port "3000", and LOCAL_SERVER_URL is built on the same SERVER_PORT, so
    // the window and the server change together.
    spec.environment.emplace_back("PORT", SERVER_PORT);
    spec.environment.emplace_back("HOSTNAME", SERVER_HOSTNAME);
    // Both streams are piped, which is why release_child_process must later either drain or close
    // them.
    spec.standard_output = StreamMode::Pipe;
    spec.standard_error = StreamMode::Pipe;

    auto started = start_process(spec);
    if (!started)
        fail_with_message("No se pudo iniciar el servidor Next.js", started.error(),
                          SERVER_START_SOURCE_LOCATION);
    ChildProcess server = std::move(started).value();

    // The line is built whole so that write_log_line writes it in one call, e.g. "✅ Servidor
    // Next.js iniciado (PID: 1234)".
    std::string line(LOG_SERVER_STARTED_PREFIX);
    line += std::to_string(process_id(server));
    line += LOG_SERVER_STARTED_SUFFIX;
    write_log_line(line);
    return server;
}

ServerCheck check_server_alive(ChildProcess& server) {
    sleep_for(SERVER_STARTUP_WAIT);
    auto poll = poll_process_exit(server);
    // A failed poll is not taken as an exit: the result is Unclear, the pipes are drained, and
    // main goes on to the window.
    if (!poll) {
        write_log_line(LOG_SERVER_CHECK_WARNING_PREFIX, os_error_text(poll.error()));
        return ServerCheck::Unclear;
    }
    if (const auto* exited = std::get_if<ExitStatus>(&poll.value())) {
        write_log_line(LOG_SERVER_EXITED_PREFIX, exit_status_text(*exited));
        return ServerCheck::Exited;
    }
    write_log_line(LOG_SERVER_RUNNING);
    return ServerCheck::Running;
}

void release_child_process(ChildProcess server, ServerCheck check) noexcept {
    // Under Wine a reader thread, blocked in its read, could outlast the process's end so long
    // that the end was forced (SIGKILL).
    release_process(std::move(server), check == ServerCheck::Exited ? ReleasedOutput::Closed
                                                                    : ReleasedOutput::Drained);
}

} // namespace varnek
