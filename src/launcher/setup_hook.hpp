#pragma once

#include "src/shell/builder.hpp"
#include "src/shell/shell_app.hpp"

namespace varnek {

// The program's setup hook: after NAVIGATION_DELAY, brings the window "main" to the local
// server and writes the outcome. Always reports success.
Status<SetupError> setup_main_window(ShellApp& app);

} // namespace varnek
