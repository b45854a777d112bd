// The program's entry: the launcher's start-up sequence, one named step after another.

#include "platform/base/fatal_unwind.hpp"
#include "platform/os/stream.hpp"
#include "platform/os/thread.hpp"
#include "src/failure/failure.hpp"
#include "src/launcher/app_layout.hpp"
#include "src/launcher/local_server.hpp"
#include "src/launcher/log_lines.hpp"
#include "src/launcher/stderr_writer.hpp"
#include "src/launcher/window_shell.hpp"

namespace {

using namespace varnek;

constexpr FileLines server_script_lines{LOG_SCRIPT_FOUND_PREFIX, LOG_SCRIPT_MISSING};
constexpr FileLines node_runtime_lines{LOG_RUNTIME_FOUND_PREFIX, LOG_RUNTIME_MISSING};

// Returning ends the process with status 0; a fatal failure unwinds out of it.
void launch() {
    write_log_line(LOG_BANNER);
    const Path app_dir = locate_app_dir();
    const Path resources_dir = join_path(app_dir, RESOURCES_FOLDER);
    const Path server_script = join_path(resources_dir, SERVER_SCRIPT_NAME);
    if (!announce_file(server_script, server_script_lines))
        return;
    const Path server_folder = server_working_folder(server_script);
    const Path node_runtime = node_runtime_path(resources_dir);
    if (!announce_file(node_runtime, node_runtime_lines))
        return;

    ChildProcess server = start_local_server(node_runtime, server_script, server_folder);
    const ServerCheck check = check_server_alive(server);
    release_child_process(std::move(server), check);
    if (check == ServerCheck::Exited)
        return;

    run_window_shell();
}

} // namespace

int main() {
    varnek::prepare_standard_streams();
    varnek::set_current_thread_name("main");
    try {
        launch();
    } catch (const varnek::FatalUnwind&) {
        // The report is written; everything owned on the way has been released.
        return varnek::FATAL_EXIT_STATUS;
    }
    return 0;
}
