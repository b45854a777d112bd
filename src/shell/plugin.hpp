#pragma once

// A plugin of the window shell: a name, the commands it declares, the bodies of those it
// carries out, the scripts it runs in every page, and an initialiser that may refuse to start.

#include "platform/base/result.hpp"
#include "src/shell/shell_error.hpp"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace varnek {

// A command body: the call's arguments in (no text of them holds U+0000), a JSON value or an
// error message out.
using CommandHandler = std::function<Result<nlohmann::json, std::string>(const nlohmann::json&)>;

// What a plugin's initialiser is given: its entry of the configuration's plugin settings,
// null when there is none.
struct PluginSetup {
    const nlohmann::json& settings;
};

struct Plugin {
    std::string name;
    std::vector<std::string> commands;
    std::map<std::string, CommandHandler, std::less<>> handlers;
    std::vector<std::string> page_scripts;
    std::function<Status<ShellError>(const PluginSetup&)> initialize;
};

// The four stock plugins, each with its stock settings.
Plugin create_shell_plugin();
Plugin create_dialog_plugin();
Plugin create_fs_plugin();
Plugin create_http_plugin();

// The shell's own command areas ("app", "event", ..., "window"), added to every build.
std::vector<Plugin> builtin_plugins();

// The "shell" plugin's page script: a qualifying link with target "_blank" is handed to
// "plugin:shell|open" instead of being followed.
extern const std::string_view SHELL_LINK_SCRIPT;

} // namespace varnek
