/*
 * Resolves the launcher's paths from the executable's folder and logs whether a required file is
 * present. A failed path query ends in fail_with_message at a fixed source location; announce_file
 * only reports, and its caller decides what to do.
 */
#include "src/launcher/app_layout.hpp"

#include "src/failure/fatal_sites.hpp"
#include "src/launcher/log_lines.hpp"
#include "src/launcher/stderr_writer.hpp"

namespace varnek {

Path locate_app_dir() {
    auto executable = executable_path();
    if (!executable)
        fail_with_message("No se pudo obtener la ruta del ejecutable", executable.error(),
                          EXECUTABLE_PATH_SOURCE_LOCATION);
    // A path without a parent is fatal here, since every later path is joined onto this folder.
    auto app_dir = parent_path(executable.value());
    if (!app_dir)
        fail_with_message("No se pudo obtener el directorio de la app", APP_DIR_SOURCE_LOCATION);
    return std::move(*app_dir);
}

Path server_working_folder(const Path& server_script) {
    auto folder = parent_path(server_script);
    if (!folder)
        fail_with_message(MISSING_VALUE_TEXT, SERVER_FOLDER_SOURCE_LOCATION);
    return std::move(*folder);
}

Path node_runtime_path(const Path& resources_dir) {
    return join_path(join_path(resources_dir, NODE_RUNTIME_FOLDER), NODE_RUNTIME_NAME);
}

bool announce_file(const Path& path, const FileLines& lines) {
    if (path_exists(path)) {
        write_log_line(lines.found_prefix, quoted_path_text(path));
        return true;
    }
    // On a miss two lines are written: the file's own missing text, then LOG_SEARCHED_IN_PREFIX
    // with the exact path tested.
    write_log_line(lines.missing);
    write_log_line(LOG_SEARCHED_IN_PREFIX, quoted_path_text(path));
    return false;
}

} // namespace varnek
