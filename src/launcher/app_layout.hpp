#pragma once

// Where the launcher finds the server script and the Node.js runtime: beside its executable.

#include "platform/os/paths.hpp"

#include <string_view>

namespace varnek {

inline constexpr std::string_view RESOURCES_FOLDER = "resources";
inline constexpr std::string_view SERVER_SCRIPT_NAME = "server.js";
inline constexpr std::string_view NODE_RUNTIME_FOLDER = "node-portable";
inline constexpr std::string_view NODE_RUNTIME_NAME = "node.exe";

// The folder of the running executable; fatal when it cannot be had.
Path locate_app_dir();
// The server's working folder, the script's parent; fatal when it has none.
Path server_working_folder(const Path& server_script);
// resources/node-portable/node.exe, built on the resources folder.
Path node_runtime_path(const Path& resources_dir);

// The log lines of one file that must be present.
struct FileLines {
    std::string_view found_prefix;
    std::string_view missing;
};
// Writes the found line, or the missing line and the searched path; true when present.
bool announce_file(const Path& path, const FileLines& lines);

} // namespace varnek
