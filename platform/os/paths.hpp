#pragma once

#include "platform/base/result.hpp"
#include "platform/os/system_error.hpp"

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#ifndef _WIN32
#include <filesystem>
#endif

namespace varnek {

// A file-system path of the operating system: bytes on POSIX, UTF-16 on Windows.
#ifdef _WIN32
// The UTF-16 text itself, without std::filesystem::path and the locale machinery that it pulls
// into a static C++ runtime; the operations below are all the program asks of a path.
class Path {
public:
    using value_type = wchar_t;
    using string_type = std::wstring;

    Path() = default;
    Path(std::wstring native) : native_(std::move(native)) {}
    Path(const wchar_t* native) : native_(native) {}

    const std::wstring& native() const noexcept { return native_; }
    const wchar_t* c_str() const noexcept { return native_.c_str(); }
    bool empty() const noexcept { return native_.empty(); }
    // UTF-8; unpaired surrogates become U+FFFD.
    std::string string() const;
    // UTF-8 with "/" for every "\".
    std::string generic_string() const;

    friend bool operator==(const Path&, const Path&) = default;
    friend std::strong_ordering operator<=>(const Path&, const Path&) = default;

private:
    std::wstring native_;
};
#else
using Path = std::filesystem::path;
#endif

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
