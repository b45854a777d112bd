#pragma once

// The window shell's application builder: an ordered plugin list with one plugin per name and a
// single setup-hook slot.

#include "platform/base/result.hpp"
#include "src/shell/plugin.hpp"

#include <string>
#include <vector>

namespace varnek {

class ShellApp;

// What a setup hook's error says; the shell reports it after "error encountered during setup
// hook: ".
struct SetupError {
    std::string message;
};

// Called once, on the UI thread, when the configured windows exist. Captures nothing.
using SetupHook = Status<SetupError> (*)(ShellApp&);

class ShellBuilder {
public:
    const std::vector<Plugin>& plugins() const noexcept { return plugins_; }
    SetupHook setup_hook() const noexcept { return setup_hook_; }
    std::vector<Plugin> release_plugins() noexcept { return std::move(plugins_); }

private:
    friend ShellBuilder new_shell_builder();
    friend ShellBuilder register_plugin(ShellBuilder builder, Plugin plugin);
    friend ShellBuilder set_setup_hook(ShellBuilder builder, SetupHook hook);

    ShellBuilder() = default;

    std::vector<Plugin> plugins_;
    SetupHook setup_hook_ = nullptr;
};

// The shell's defaults: no plugin, and a hook that does nothing and reports success.
ShellBuilder new_shell_builder();
// Releases every plugin already held under the new plugin's name, then appends it.
ShellBuilder register_plugin(ShellBuilder builder, Plugin plugin);
ShellBuilder set_setup_hook(ShellBuilder builder, SetupHook hook);

} // namespace varnek
