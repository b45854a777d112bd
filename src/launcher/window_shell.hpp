#pragma once

namespace varnek {

// Builds the window shell with its four plugins and the setup hook, obtains the application
// context, and runs the shell's event loop on the calling thread. Returns only when the shell
// failed to build, after LOG_SHELL_FAILED_PREFIX.
void run_window_shell();

} // namespace varnek
