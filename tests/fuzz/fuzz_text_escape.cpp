// The text escapes of debugging texts and path texts. Input: any bytes.
// Checks: an unescaper written from the escape forms alone gives the input back; the escaped
// text holds nothing unshowable and no raw control, quotation mark or backslash.

#include "platform/os/paths.hpp"
#include "platform/os/text_escape.hpp"
#include "tests/fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace varnek;

namespace {

// Reads a quoted text back: \\, \u{hex} and \xHH; in a debug text also \" \n \r \t \0.
std::optional<std::string> unescape(std::string_view quoted, bool debug) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return std::nullopt;
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    std::string out;
    for (std::size_t at = 0; at < body.size();) {
        const char c = body[at++];
        // A path text writes its quotation marks as they are; a debug text escapes them.
        if (c == '"' && debug)
            return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (at >= body.size())
            return std::nullopt;
        const char kind = body[at++];
        const auto hex = [](char h) -> int {
            if (h >= '0' && h <= '9')
                return h - '0';
            if (h >= 'a' && h <= 'f')
                return h - 'a' + 10;
            return -1; // upper case is not what the escapes write
        };
        switch (kind) {
        case '\\':
            out += '\\';
            break;
        case '"':
        case 'n':
        case 'r':
        case 't':
        case '0':
            if (!debug)
                return std::nullopt;
            out += kind == '"'   ? '"'
                   : kind == 'n' ? '\n'
                   : kind == 'r' ? '\r'
                   : kind == 't' ? '\t'
                                 : '\0';
            break;
        case 'x': {
            if (at + 2 > body.size() || hex(body[at]) < 0 || hex(body[at + 1]) < 0)
                return std::nullopt;
            const int byte = hex(body[at]) * 16 + hex(body[at + 1]);
            if (byte < 0x80)
                return std::nullopt; // an ASCII byte is always valid UTF-8
            out += static_cast<char>(byte);
            at += 2;
            break;
        }
        case 'u': {
            if (at >= body.size() || body[at] != '{')
                return std::nullopt;
            ++at;
            std::uint32_t value = 0;
            std::size_t digits = 0;
            while (at < body.size() && hex(body[at]) >= 0 && digits < 6) {
                value = value * 16 + static_cast<std::uint32_t>(hex(body[at++]));
                ++digits;
            }
            if (digits == 0 || at >= body.size() || body[at] != '}' || value > 0x10FFFF ||
                (value >= 0xD800 && value <= 0xDFFF) || (digits > 1 && body[at - digits] == '0'))
                return std::nullopt;
            ++at;
            fuzz::append_utf8(out, value);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

void check_escaped(std::string_view input, const std::string& quoted, bool debug) {
    const auto back = unescape(quoted, debug);
    fuzz::check(back.has_value(), "the escaped text reads back", quoted);
    fuzz::check(*back == input, "reads back to the input", quoted);
    const std::string_view body = std::string_view(quoted).substr(1, quoted.size() - 2);
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t start = at;
        const auto c = decode_valid_utf8_at(body, at);
        fuzz::check(c.has_value(), "the escaped text is UTF-8", quoted);
        fuzz::check(is_showable(*c), "nothing unshowable written raw", body.substr(start));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_escaped(input, debug_quoted(input), true);
    if (input.find('\0') == std::string_view::npos)
        check_escaped(input, quoted_path_text(path_from_text(input)), false);
    return 0;
}
