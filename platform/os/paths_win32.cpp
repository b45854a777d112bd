// Paths as UTF-16 texts of the Windows file system.

#include "platform/os/paths.hpp"
#include "platform/os/text_escape.hpp"
#include "platform/os/win32_text.hpp"

#include <string>
#include <vector>
#include <windows.h>

namespace varnek {
namespace {

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool is_high_surrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

Result<Path, SystemError> executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0)
            return Err{last_system_error()};
        // A truncated result fills the buffer exactly.
        if (length < size)
            return Path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// "C:", or "\\server" (two separators and a name), as std::filesystem reads a root name.
std::size_t root_name_length(std::wstring_view path) {
    if (path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) &&
        !is_separator(path[2])) {
        const std::size_t end = path.find_first_of(L"\\/", 2);
        return end == std::wstring_view::npos ? path.size() : end;
    }
    return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

} // namespace

std::string Path::string() const {
    return win32::narrow(native_);
}

std::string Path::generic_string() const {
    std::string text = string();
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    return text;
}

// As std::filesystem: none without a relative part; otherwise everything up to the end of the
// element before the last one, or the root alone when the relative part is one element.
std::optional<Path> parent_path(const Path& path) {
    const std::wstring_view text = path.native();
    std::size_t relative = root_name_length(text);
    while (relative < text.size() && is_separator(text[relative]))
        ++relative;
    if (relative == text.size())
        return std::nullopt;
    std::size_t last = text.size();
    while (last > relative && !is_separator(text[last - 1]))
        --last;
    if (last == relative)
        return Path(std::wstring(text.substr(0, relative)));
    std::size_t end = last;
    while (end > relative && is_separator(text[end - 1]))
        --end;
    return Path(std::wstring(text.substr(0, end)));
}

Path join_path(const Path& base, std::string_view component) {
    std::wstring joined = base.native();
    if (!joined.empty() && !is_separator(joined.back()))
        joined += L'\\';
    joined += win32::widen(component);
    return Path(std::move(joined));
}

bool path_exists(const Path& path) {
    // Opening with no access right and every sharing mode reads the metadata of what a link
    // points to; folders need the backup-semantics flag.
    const HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A file held open without sharing (a paging file, for one) still shows in its folder.
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            return false;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(path.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return false;
        FindClose(search);
        return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool readable = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return readable;
}

Path path_from_text(std::string_view text) {
    return Path(win32::widen(text));
}

std::string quoted_path_text(const Path& path) {
    const std::wstring_view units = path.native();
    std::string out;
    out.reserve(units.size() + 2);
    out += '"';
    // Runs of characters shown as they are go to UTF-8 whole; the others are written one by one.
    std::size_t shown_from = 0;
    const auto show_run = [&](std::size_t end) {
        out += win32::narrow(units.substr(shown_from, end - shown_from));
    };
    for (std::size_t at = 0; at < units.size();) {
        const std::size_t start = at;
        char32_t c = units[at++];
        if (is_high_surrogate(units[start]) && at < units.size() && is_low_surrogate(units[at]))
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[at++]) - 0xDC00);
        // An unpaired surrogate is unshowable, so it is escaped with the rest.
        if (c != U'\\' && is_showable(c))
            continue;
        show_run(start);
        if (c == U'\\')
            out += "\\\\";
        else
            append_unicode_escape(out, c);
        shown_from = at;
    }
    show_run(units.size());
    out += '"';
    return out;
}

} // namespace varnek
