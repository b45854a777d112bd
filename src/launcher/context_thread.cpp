/*
 * Builds the application context on a separate named thread with an 8 MiB stack and hands the
 * result to the caller. The process ends when the thread cannot start or when its build fails.
 */
#include "src/launcher/context_thread.hpp"

#include "platform/os/stream.hpp"
#include "platform/os/thread.hpp"
#include "src/failure/failure.hpp"
#include "src/failure/fatal_sites.hpp"
#include "src/launcher/names.hpp"
#include "src/launcher/stderr_writer.hpp"

namespace varnek {

AppContext obtain_app_context() {
    auto thread = spawn_named_thread(std::string(CONTEXT_THREAD_NAME), CONTEXT_THREAD_STACK_SIZE,
                                     [] { return build_app_context(); });
    if (!thread)
        fail_with_message(CONTEXT_THREAD_REFUSED_TEXT, thread.error(), CONTEXT_SOURCE_LOCATION);
    std::optional<AppContext> context = join_thread(std::move(thread).value());
    // An empty result means the build ended in a fatal failure, so CONTEXT_FAILURE_TEXT follows
    // the thread's report.
    if (!context) {
        // The thread has written its own report.
        write_stderr(CONTEXT_FAILURE_TEXT);
        exit_process(FATAL_EXIT_STATUS);
    }
    return std::move(*context);
}

} // namespace varnek
