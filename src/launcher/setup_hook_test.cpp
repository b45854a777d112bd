/*
 * Runs the real setup hook inside a shell on the fake backend. For each case it checks the text
 * written to standard error, that the shell reports no error, and the last steps of the backend's
 * log. The pause is replaced by record_pause, which writes into that same log, so its order among
 * the shell's steps is checked too.
 */
#include "src/launcher/setup_hook.hpp"
#include "src/shell/shell_runtime.hpp"
#include "src/shell/testing/fake_backend.hpp"

#include <gtest/gtest.h>

namespace varnek {
namespace {

using shell_testing::FakeBackend;

// The backend's log, where the hook's pause is written in its place among the shell's steps.
std::vector<std::string>* pause_log = nullptr;

void record_pause(std::chrono::milliseconds duration) {
    // NAVIGATION_DELAY of one second shows as "pause 1000 ms".
    pause_log->push_back("pause " + std::to_string(duration.count()) + " ms");
}

Status<SetupError> setup_with_recorded_pause(ShellApp& app) {
    return setup_main_window_after(app, record_pause);
}

// The program's setup hook in a shell on the recording backend.
TEST(SetupMainWindow, NavigatesMainToTheLocalServerAndWritesTheOutcome) {
    struct Case {
        const char* name;
        const char* window_label;
        bool navigation_refused;
        std::optional<std::string> navigation_reason;
        std::string written;
        std::vector<std::string> last_steps;
    };
    // A navigate step appears only when navigation succeeds. The backend logs the parsed URL with
    // a closing slash, while the written line, taken from the constant, has none.
    const Case cases[] = {
        {"main",
         "main",
         false,
         std::nullopt,
         "✅ Navegando a http://localhost:3000\n",
         {"prepare assets", "pause 1000 ms", "navigate http://localhost:3000/"}},
        {"refused",
         "main",
         true,
         std::nullopt,
         "⚠️ No se pudo navegar a localhost:3000: WindowClosed(\"main\")\n",
         {"prepare assets", "pause 1000 ms"}},
        {"web view refuses",
         "main",
         false,
         "HRESULT 0x80070057",
         "⚠️ No se pudo navegar a localhost:3000: Navigation(\"main\", "
         "\"http://localhost:3000/\", \"HRESULT 0x80070057\")\n",
         {"prepare assets", "pause 1000 ms"}},
        {"no window main", "other", false, std::nullopt, "", {"prepare assets", "pause 1000 ms"}},
    };
    for (const Case& c : cases) {
        auto backend = std::make_shared<FakeBackend>();
        backend->navigation_refused = c.navigation_refused;
        backend->navigation_reason = c.navigation_reason;
        AppContext context = shell_testing::program_like_context(*backend);
        // Relabelling the first window to "other" leaves no window "main", so the hook writes
        // nothing.
        context.config.app_settings.windows.front().label = c.window_label;
        ShellBuilder builder = set_setup_hook(new_shell_builder(), setup_with_recorded_pause);
        pause_log = &backend->log;

        ::testing::internal::CaptureStderr();
        const auto error = run_shell_on(backend, std::move(builder), std::move(context));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.written) << c.name;
        EXPECT_FALSE(error.has_value()) << c.name; // the hook reports success: the shell goes on
        ASSERT_GE(backend->log.size(), c.last_steps.size()) << c.name;
        // Only the tail is compared, so steps the shell logs earlier need not be listed.
        const std::vector<std::string> last_steps(
            backend->log.end() - static_cast<long>(c.last_steps.size()), backend->log.end());
        EXPECT_EQ(last_steps, c.last_steps) << c.name;
    }
}

} // namespace
} // namespace varnek
