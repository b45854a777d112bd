/*
 * Points the main window at the local server after a pause and logs the outcome. The pause comes
 * in as a function pointer so that tests can record it instead of sleeping.
 */
#include "src/launcher/setup_hook.hpp"

#include "platform/os/thread.hpp"
#include "platform/url/url.hpp"
#include "src/failure/fatal_sites.hpp"
#include "src/launcher/log_lines.hpp"
#include "src/launcher/stderr_writer.hpp"

namespace varnek {

Status<SetupError> setup_main_window(ShellApp& app) {
    return setup_main_window_after(app, sleep_for);
}

Status<SetupError> setup_main_window_after(ShellApp& app, Pause pause) {
    // Blocks the UI thread on purpose: the window neither repaints nor reacts meanwhile.
    pause(NAVIGATION_DELAY);
    std::optional<ShellWindow> window = find_shell_window(app, MAIN_WINDOW_LABEL);
    // A missing window is not an error: nothing is written and the hook still succeeds.
    if (!window)
        return Unit{};
    auto url = parse_url(LOCAL_SERVER_URL);
    // LOCAL_SERVER_URL is a constant, so a parse failure is fatal, not logged.
    if (!url)
        fail_with_message(UNEXPECTED_ERROR_TEXT, url.error(), NAVIGATION_URL_SOURCE_LOCATION);
    if (auto navigated = navigate_shell_window(*window, url.value()); navigated)
        write_log_line(LOG_NAVIGATING);
    else
        write_log_line(LOG_NAVIGATION_FAILED_PREFIX, shell_error_text(navigated.error()));
    return Unit{};
}

} // namespace varnek
