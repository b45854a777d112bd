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

// "C:" alone: a drive without a root, to which a component is appended without a separator.
bool is_bare_drive(const std::wstring& path) {
    return path.size() == 2 && path[1] == L':' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

bool is_high_surrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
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

std::optional<Path> parent_path(const Path& path) {
    if (!path.has_relative_path())
        return std::nullopt;
    return path.parent_path();
}

Path join_path(const Path& base, std::string_view component) {
    std::wstring joined = base.native();
    if (!joined.empty() && !is_separator(joined.back()) && !is_bare_drive(joined))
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
    const std::wstring& units = path.native();
    std::string out;
    out.reserve(units.size() + 2);
    out += '"';
    for (std::size_t at = 0; at < units.size(); ++at) {
        char32_t c = units[at];
        if (is_high_surrogate(units[at]) && at + 1 < units.size() &&
            is_low_surrogate(units[at + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[at + 1]) - 0xDC00);
            ++at;
        }
        // An unpaired surrogate is unshowable, so it is escaped with the rest.
        if (c == U'\\')
            out += "\\\\";
        else if (!is_showable(c))
            append_unicode_escape(out, c);
        else
            append_utf8(out, c);
    }
    out += '"';
    return out;
}

} // namespace varnek
