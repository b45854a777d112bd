#pragma once

// Building and running the window shell.

#include "src/context/app_context.hpp"
#include "src/shell/builder.hpp"
#include "src/shell/shell_error.hpp"

namespace varnek {

// Builds the shell on the calling thread (windowing system, built-in plugins, every plugin's
// initialiser) and runs its event loop there. Returns only with an error of the build, before
// any window exists. Otherwise the shell ends the process itself: status 0 when the last window
// closes; its own failures are fatal failures ("Failed to setup app: ...").
ShellError build_and_run_shell(ShellBuilder builder, AppContext context);

} // namespace varnek
