/*
 * Builds the stock plugins and the shell's built-in command areas. Every stock plugin comes from
 * stock_plugin: a name, its declared commands, no handlers, and an initialiser that accepts absent
 * or object settings. Only the shell plugin adds a page script, which sends qualifying _blank
 * links to its open command. builtin_plugins gives bare named areas whose names run_shell
 * reserves.
 */
#include "src/shell/plugin.hpp"

#include <initializer_list>

namespace varnek {

const std::string_view SHELL_LINK_SCRIPT = R"js((() => {
    const schemes = ["http://", "https://", "mailto:", "tel:"];
    const watchLinks = () => {
        if (!document.body)
            return;
        document.body.addEventListener("click", (event) => {
            const start = event.target instanceof Element ? event.target : null;
            const link = start && start.closest("a");
            if (!link)
                return;
            // A text that starts with a scheme is not empty; an SVG link's href is no text.
            const href = link.href;
            if (typeof href === "string" && schemes.some((scheme) => href.startsWith(scheme)) &&
                link.target === "_blank") {
                window.__UMBRAL_INTERNALS__.invoke("plugin:shell|open", { path: href });
                event.preventDefault();
            }
        });
    };
    if (document.readyState === "interactive" || document.readyState === "complete")
        watchLinks();
    else
        document.addEventListener("DOMContentLoaded", watchLinks);
})();)js";

namespace {

// Stock settings: the program passes none, so a plugin accepts no entry or an object.
Status<ShellError> accept_stock_settings(std::string_view plugin, const PluginSetup& setup) {
    // Null means the configuration has no entry for this plugin. Any other type is refused and
    // named by its type_name, for example "its settings must be an object, not array".
    if (setup.settings.is_null() || setup.settings.is_object())
        return Unit{};
    return Err{shell_errors::PluginInitialization{
        std::string(plugin),
        std::string("its settings must be an object, not ") + setup.settings.type_name()}};
}

// handlers and page_scripts stay empty here; each caller adds what it needs.
Plugin stock_plugin(std::string name, std::initializer_list<std::string_view> commands) {
    Plugin plugin;
    plugin.name = std::move(name);
    for (const auto command : commands)
        plugin.commands.emplace_back(command);
    // The lambda keeps its own copy of the name, because the parameter was moved from; the plugin
    // can then be moved around freely.
    plugin.initialize = [name = plugin.name](const PluginSetup& setup) {
        return accept_stock_settings(name, setup);
    };
    return plugin;
}

} // namespace

Plugin create_shell_plugin() {
    Plugin plugin = stock_plugin("shell", {"execute", "spawn", "kill", "stdin_write", "open"});
    // The runtime injects every plugin's page scripts into every window it creates.
    plugin.page_scripts.emplace_back(SHELL_LINK_SCRIPT);
    return plugin;
}

Plugin create_dialog_plugin() {
    return stock_plugin("dialog", {"ask", "confirm", "message", "save", "open"});
}

Plugin create_fs_plugin() {
    return stock_plugin("fs", {"copy_file",
                               "create",
                               "exists",
                               "fstat",
                               "ftruncate",
                               "lstat",
                               "mkdir",
                               "open",
                               "read",
                               "read_dir",
                               "read_file",
                               "read_text_file",
                               "read_text_file_lines",
                               "read_text_file_lines_next",
                               "remove",
                               "rename",
                               "seek",
                               "size",
                               "stat",
                               "truncate",
                               "unwatch",
                               "watch",
                               "write",
                               "write_file",
                               "write_text_file"});
}

Plugin create_http_plugin() {
    return stock_plugin("http", {"fetch", "fetch_cancel", "fetch_read_body", "fetch_send"});
}

// These areas have no commands, handlers or initialiser, so initialise_plugins skips them. Their
// names serve to refuse any registered plugin that uses the same name.
std::vector<Plugin> builtin_plugins() {
    std::vector<Plugin> plugins;
    for (const auto area :
         {"app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"}) {
        Plugin plugin;
        plugin.name = area;
        plugins.push_back(std::move(plugin));
    }
    return plugins;
}

} // namespace varnek
