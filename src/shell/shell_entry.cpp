// The one place that names the build's backend, kept out of varnek_shell so that the shell's own
// tests link no windowing system or web engine.

#include "platform/os/stream.hpp"
#include "src/shell/run_shell.hpp"
#include "src/shell/shell_runtime.hpp"

namespace varnek {

ShellError build_and_run_shell(ShellBuilder builder, AppContext context) {
    if (auto error = run_shell_on(make_shell_backend(), std::move(builder), std::move(context)))
        return std::move(*error);
    // The last window has closed: an ordinary quit.
    exit_process(0);
}

} // namespace varnek
