#pragma once

// The running shell: the context, the plugins, the windows and the page-call router, driven by
// the backend's events on the UI thread.

#include "src/context/app_context.hpp"
#include "src/shell/backend.hpp"
#include "src/shell/builder.hpp"
#include "src/shell/command_router.hpp"
#include "src/shell/window_registry.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace varnek {

class ShellRuntime final : public BackendEvents {
public:
    ShellRuntime(std::shared_ptr<ShellBackend> backend, AppContext context,
                 std::vector<Plugin> plugins, SetupHook hook);

    void loop_started() override;
    void page_call(PageCall call) override;
    void window_closed(BackendWindowId window) override;

    const std::shared_ptr<ShellBackend>& backend() const noexcept { return backend_; }
    const WindowRegistry& windows() const noexcept { return windows_; }

private:
    void create_window(const WindowSettings& settings);
    void inject_page_scripts(BackendWindowId window);

    std::shared_ptr<ShellBackend> backend_;
    AppContext context_;
    std::vector<Plugin> plugins_;
    SetupHook hook_;
    WindowRegistry windows_;
    CommandRouter router_;
};

// build_and_run_shell on a given backend: gives the build's error, or none once the loop has
// ended; what the loop threw comes out of it.
std::optional<ShellError> run_shell_on(std::shared_ptr<ShellBackend> backend, ShellBuilder builder,
                                       AppContext context);

} // namespace varnek
