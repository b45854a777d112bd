#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"
#include "platform/os/system_error.hpp"

namespace varnek {

// A file-system path of the operating system: bytes on POSIX, UTF-16 on Windows.
using Path = std::filesystem::path;

// The full path of the running executable.
Result<Path, SystemError> executable_path();
// The path without its last component; none when there is none.
std::optional<Path> parent_path(const Path& path);
// base + separator + component, with no second separator when base already ends with one.
Path join_path(const Path& base, std::string_view component);
// True when the metadata of the path can be read, following links; any error counts as absent.
bool path_exists(const Path& path);
// A path copied from a UTF-8 text.
Path path_from_text(std::string_view text);
// The path in double quotes, backslashes doubled, unshowable characters escaped.
std::string quoted_path_text(const Path& path);

} // namespace varnek
