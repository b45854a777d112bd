/*
 * Runs the shell on a given backend. It opens the backend, assembles and initialises the plugin
 * list, then hands control to the backend's event loop through a ShellRuntime. Any error found
 * before the loop starts is returned to the caller; once run returns, the result is nullopt.
 */
#include "src/shell/run_shell.hpp"

#include "src/shell/shell_runtime.hpp"

#include <algorithm>

namespace varnek {
namespace {

// The built-in plugins first, then the registered ones, each initialised in that order.
Result<std::vector<Plugin>, ShellError> initialise_plugins(std::vector<Plugin> registered,
                                                           const ShellConfig& config) {
    std::vector<Plugin> plugins = builtin_plugins();
    const auto builtin_count = plugins.size();
    for (Plugin& plugin : registered) {
        // Only the first builtin_count entries are compared, so two registered plugins with the
        // same name are not refused here.
        const bool reserved =
            std::any_of(plugins.begin(), plugins.begin() + static_cast<long>(builtin_count),
                        [&](const Plugin& builtin) { return builtin.name == plugin.name; });
        if (reserved)
            return Err{shell_errors::PluginInitialization{
                plugin.name, "the name belongs to one of the shell's own plugins"}};
        plugins.push_back(std::move(plugin));
    }
    static const nlohmann::json no_settings;
    for (const Plugin& plugin : plugins) {
        if (!plugin.initialize)
            continue;
        const auto entry = config.plugin_settings.find(plugin.name);
        const PluginSetup setup{entry != config.plugin_settings.end() ? entry->second
                                                                      : no_settings};
        // The first refusal returns at once, and the plugins after it are never initialised.
        if (auto started = plugin.initialize(setup); !started)
            return Err{std::move(started).error()};
    }
    return plugins;
}

} // namespace

std::optional<ShellError> run_shell_on(std::shared_ptr<ShellBackend> backend, ShellBuilder builder,
                                       AppContext context) {
    // The backend is opened first, so an unreachable display is reported before any plugin
    // initialiser runs.
    if (auto opened = backend->open(); !opened)
        return std::move(opened).error();
    auto plugins = initialise_plugins(builder.release_plugins(), context.config);
    if (!plugins)
        return std::move(plugins).error();

    ShellRuntime runtime(backend, std::move(context), std::move(plugins).value(),
                         builder.setup_hook());
    // run blocks in the event loop; the runtime lives on this stack until the loop returns.
    backend->run(runtime);
    return std::nullopt;
}

} // namespace varnek
