/*
 * Path helpers for POSIX, working on the native byte text with '/' as the only separator; the
 * executable's path is read from the /proc/self/exe link.
 */
#include "platform/os/paths.hpp"
#include "platform/os/text_escape.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnek {

namespace {

constexpr char separator = '/';

} // namespace

Result<Path, SystemError> executable_path() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return Err{last_system_error()};
        // readlink reports no truncation, so a length equal to the buffer may be cut short; only a
        // shorter one is trusted, otherwise the buffer doubles and the read repeats.
        if (static_cast<std::size_t>(length) < buffer.size())
            return Path(std::string(buffer.data(), static_cast<std::size_t>(length)));
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<Path> parent_path(const Path& path) {
    const std::string& text = path.native();
    std::size_t end = text.size();
    // Trailing slashes are skipped but the first character is kept, so "/" and "" both end with no
    // parent.
    while (end > 1 && text[end - 1] == separator)
        --end;
    if (end == 0 || (end == 1 && text[0] == separator))
        return std::nullopt;
    const std::size_t cut = text.rfind(separator, end - 1);
    if (cut == std::string::npos)
        return Path(); // a bare name: its parent is the empty path
    std::size_t keep = cut;
    // Collapses the slashes before the last component: "/opt//app" gives "/opt", and "/varnek"
    // keeps one slash and gives "/".
    while (keep > 0 && text[keep - 1] == separator)
        --keep;
    return Path(keep == 0 ? std::string(1, separator) : text.substr(0, keep));
}

Path join_path(const Path& base, std::string_view component) {
    std::string text = base.native();
    if (!text.empty() && text.back() != separator)
        text += separator;
    text += component;
    return Path(std::move(text));
}

bool path_exists(const Path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

Path path_from_text(std::string_view text) {
    return Path(std::string(text));
}

std::string quoted_path_text(const Path& path) {
    // Only a backslash is doubled here; any other escaping is left to quoted_text.
    return quoted_text(path.native(),
                       [](char32_t c) -> std::string_view { return c == '\\' ? "\\\\" : ""; });
}

} // namespace varnek
