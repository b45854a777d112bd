#pragma once

#include "src/shell/builder.hpp"
#include "src/shell/shell_app.hpp"

#include <chrono>

namespace varnek {

// The program's setup hook: after NAVIGATION_DELAY, brings the window MAIN_WINDOW_LABEL to the
// local server and writes the outcome. Always reports success.
Status<SetupError> setup_main_window(ShellApp& app);

// Waits the given time on the calling thread.
using Pause = void (*)(std::chrono::milliseconds);

// setup_main_window with the wait of NAVIGATION_DELAY made by pause, so that tests need not
// spend it.
Status<SetupError> setup_main_window_after(ShellApp& app, Pause pause);

} // namespace varnek
