// The quoting of arguments in a Windows command line. Input: arguments separated by NUL bytes
// (a command line holds no NUL), each byte one character, 0xF0 to 0xFF standing for the
// characters that matter most: blank, tab, quotation mark and backslash.
// Checks: a splitter written from the documented rules of the C runtime's argument parsing gives
// the program and the arguments back.

#include "platform/os/command_line_quoting.hpp"
#include "tests/fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace varnek;

namespace {

// The documented rules: the program name runs to the next quotation mark when it begins with
// one; arguments are separated by blanks and tabs outside quotation marks; 2n backslashes
// before a quotation mark give n backslashes and the mark opens or closes a quoted part; 2n+1
// give n backslashes and a literal mark; backslashes elsewhere are literal; inside a quoted part
// a doubled quotation mark gives one literal mark.
std::vector<std::wstring> split_command_line(std::wstring_view line) {
    std::vector<std::wstring> out;
    std::size_t at = 0;
    std::wstring program;
    if (at < line.size() && line[at] == L'"') {
        ++at;
        while (at < line.size() && line[at] != L'"')
            program += line[at++];
        if (at < line.size())
            ++at;
    } else {
        while (at < line.size() && line[at] != L' ' && line[at] != L'\t')
            program += line[at++];
    }
    out.push_back(program);
    for (;;) {
        while (at < line.size() && (line[at] == L' ' || line[at] == L'\t'))
            ++at;
        if (at >= line.size())
            break;
        std::wstring argument;
        bool quoted = false;
        while (at < line.size()) {
            const wchar_t c = line[at];
            if (!quoted && (c == L' ' || c == L'\t'))
                break;
            if (c == L'\\') {
                std::size_t backslashes = 0;
                while (at < line.size() && line[at] == L'\\')
                    ++backslashes, ++at;
                if (at < line.size() && line[at] == L'"') {
                    argument.append(backslashes / 2, L'\\');
                    if (backslashes % 2 == 1) {
                        argument += L'"';
                        ++at;
                    }
                } else {
                    argument.append(backslashes, L'\\');
                }
                continue;
            }
            if (c == L'"') {
                if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    argument += L'"';
                    at += 2;
                    continue;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            argument += c;
            ++at;
        }
        out.push_back(std::move(argument));
    }
    return out;
}

wchar_t character(std::uint8_t byte) {
    constexpr wchar_t special[] = {L' ', L'\t', L'"', L'\\'};
    return byte >= 0xF0 ? special[byte % 4] : static_cast<wchar_t>(byte);
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::wstring> arguments(1);
    for (std::size_t at = 0; at < size; ++at) {
        if (data[at] == 0)
            arguments.emplace_back();
        else
            arguments.back() += character(data[at]);
    }
    // As the launcher forms it: the program always quoted, then each argument after a blank.
    const std::wstring program = L"C:\\Program Files\\node-portable\\node.exe";
    std::wstring line = L"\"" + program + L"\"";
    for (const auto& argument : arguments) {
        line += L' ';
        append_argument(line, argument);
    }
    const auto split = split_command_line(line);
    fuzz::check(split.size() == arguments.size() + 1, "as many arguments", narrow(line));
    fuzz::check(split[0] == program, "the program", narrow(line));
    for (std::size_t i = 0; i < arguments.size(); ++i)
        fuzz::check(split[i + 1] == arguments[i], "each argument back", narrow(line));
    return 0;
}
