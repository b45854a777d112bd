/*
 * Appends one Windows command-line argument, escaping quotes and the backslashes before them.
 */
#include "platform/os/command_line_quoting.hpp"

namespace varnek {

void append_argument(std::wstring& line, const std::wstring& argument) {
    const bool quote = argument.empty() || argument.find_first_of(L" \t") != std::wstring::npos;
    if (quote)
        line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            // A run of n backslashes before a quote becomes 2n+1: n already appended plus n+1
            // here.
            if (c == L'"')
                line.append(backslashes + 1, L'\\');
            backslashes = 0;
        }
        line += c;
    }
    if (quote) {
        // Trailing backslashes are doubled so the closing quote stays a delimiter.
        line.append(backslashes, L'\\');
        line += L'"';
    }
}

} // namespace varnek
