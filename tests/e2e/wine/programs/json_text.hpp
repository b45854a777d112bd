#pragma once

// UTF-16 text as a JSON string of plain ASCII, for the records the test programs write: every
// code unit outside printable ASCII as \uXXXX, so that unpaired surrogates and NULs survive
// exactly.

#include <cstdio>
#include <string>
#include <string_view>

namespace wine_test {

inline std::string json_text(std::wstring_view text) {
    std::string out = "\"";
    for (const wchar_t unit : text) {
        if (unit == L'"' || unit == L'\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7f) {
            out += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
            out += escape;
        }
    }
    return out + "\"";
}

} // namespace wine_test
