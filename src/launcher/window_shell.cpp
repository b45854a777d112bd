/*
 * Fills the shell builder with four plugins and the navigation hook, obtains the context on its
 * own thread, then runs the shell on the calling thread. build_and_run_shell gives back only a
 * ShellError, which is logged before returning.
 */
#include "src/launcher/window_shell.hpp"

#include "src/launcher/context_thread.hpp"
#include "src/launcher/log_lines.hpp"
#include "src/launcher/setup_hook.hpp"
#include "src/launcher/stderr_writer.hpp"
#include "src/shell/run_shell.hpp"

namespace varnek {

void run_window_shell() {
    ShellBuilder builder = new_shell_builder();
    builder = register_plugin(std::move(builder), create_shell_plugin());
    builder = register_plugin(std::move(builder), create_dialog_plugin());
    builder = register_plugin(std::move(builder), create_fs_plugin());
    builder = register_plugin(std::move(builder), create_http_plugin());
    builder = set_setup_hook(std::move(builder), setup_main_window);
    // The plugins and the hook are in place before the context thread starts.
    AppContext context = obtain_app_context();
    const ShellError error = build_and_run_shell(std::move(builder), std::move(context));
    // launch returns right after this, so main still ends with status 0 although the shell failed.
    write_log_line(LOG_SHELL_FAILED_PREFIX, shell_error_text(error));
}

} // namespace varnek
