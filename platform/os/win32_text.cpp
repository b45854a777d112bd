/*
 * Converts between UTF-8 and UTF-16 with the Win32 code-page functions, each in two calls: one
 * without an output buffer to measure, one to fill. Empty input, or input longer than INT_MAX
 * units, which the API's int lengths cannot carry, gives an empty result.
 */
#include "platform/os/win32_text.hpp"

#include <climits>
#include <windows.h>

namespace varnek::win32 {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

bool well_formed_utf16(std::wstring_view utf16) {
    // A high surrogate (D800–DBFF) must be followed by a low one (DC00–DFFF); the pair is consumed
    // together by the ++i below.
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const auto unit = static_cast<unsigned>(utf16[i]);
        if (unit < 0xD800 || unit > 0xDFFF)
            continue;
        if (unit > 0xDBFF || i + 1 == utf16.size())
            return false; // a low surrogate first, or a high one at the end
        const auto next = static_cast<unsigned>(utf16[++i]);
        if (next < 0xDC00 || next > 0xDFFF)
            return false;
    }
    return true;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(utf16.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

} // namespace varnek::win32
