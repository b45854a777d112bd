#include "src/launcher/setup_hook.hpp"
#include "src/shell/shell_runtime.hpp"
#include "src/shell/testing/fake_backend.hpp"

#include <gtest/gtest.h>

namespace varnek {
namespace {

using shell_testing::FakeBackend;

// The program's setup hook in a shell on the recording backend.
TEST(SetupMainWindow, NavigatesMainToTheLocalServerAndWritesTheOutcome) {
    struct Case {
        const char* name;
        const char* window_label;
        bool navigation_refused;
        std::optional<std::string> navigation_reason;
        std::string written;
        std::string last_step;
    };
    const Case cases[] = {
        {"main", "main", false, std::nullopt, "✅ Navegando a http://localhost:3000\n",
         "navigate http://localhost:3000/"},
        {"refused", "main", true, std::nullopt,
         "⚠️ No se pudo navegar a localhost:3000: WindowClosed(\"main\")\n", "prepare assets"},
        {"web view refuses", "main", false, "HRESULT 0x80070057",
         "⚠️ No se pudo navegar a localhost:3000: Navigation(\"main\", "
         "\"http://localhost:3000/\", \"HRESULT 0x80070057\")\n",
         "prepare assets"},
        {"no window main", "other", false, std::nullopt, "", "prepare assets"},
    };
    for (const Case& c : cases) {
        auto backend = std::make_shared<FakeBackend>();
        backend->navigation_refused = c.navigation_refused;
        backend->navigation_reason = c.navigation_reason;
        AppContext context = shell_testing::program_like_context(*backend);
        context.config.app_settings.windows.front().label = c.window_label;
        ShellBuilder builder = set_setup_hook(new_shell_builder(), setup_main_window);

        ::testing::internal::CaptureStderr();
        const auto error = run_shell_on(backend, std::move(builder), std::move(context));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.written) << c.name;
        EXPECT_FALSE(error.has_value()) << c.name; // the hook reports success: the shell goes on
        EXPECT_EQ(backend->log.back(), c.last_step) << c.name;
    }
}

} // namespace
} // namespace varnek
