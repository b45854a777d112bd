#include "platform/os/text_escape.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace varnek {

namespace {

// Inclusive on both ends.
struct CodeRange {
    char32_t first;
    char32_t last;
};

// unicode_version and unshowable_ranges, generated from the Unicode data at build time.
#include "unshowable_ranges.inc"

// Collects hex digits lowest first, then appends them in reverse, with no leading zeros; zero
// still gives "0". Eight slots cover any 32-bit value. Example: 0x200B collects b,0,0,2 and
// appends "200b".
void append_hex(std::string& out, std::uint32_t value) {
    constexpr std::string_view digits = "0123456789abcdef";
    char buffer[8];
    int length = 0;
    do {
        buffer[length++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (length > 0)
        out += buffer[--length];
}

} // namespace

std::string_view unicode_data_version() noexcept {
    return unicode_version;
}

bool is_showable(char32_t c) noexcept {
    // upper_bound finds the first range starting above c, so only the range just before it can
    // contain c; this needs the table sorted by first with no overlaps.
    const auto* next =
        std::upper_bound(std::begin(unshowable_ranges), std::end(unshowable_ranges), c,
                         [](char32_t v, const CodeRange& r) { return v < r.first; });
    return next == std::begin(unshowable_ranges) || c > std::prev(next)->last;
}

void append_unicode_escape(std::string& out, char32_t c) {
    out += "\\u{";
    append_hex(out, static_cast<std::uint32_t>(c));
    out += '}';
}

void append_byte_escape(std::string& out, unsigned char byte) {
    constexpr std::string_view digits = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

// Precondition: at < text.size(). On failure at moves by exactly one byte, so the caller can
// escape that byte and resume. Lead bytes 0x80–0xC1 and above 0xF4 are rejected up front. The
// minimum check rejects overlong 3- and 4-byte forms, and the last check rejects surrogates and
// values above U+10FFFF.
std::optional<char32_t> decode_valid_utf8_at(std::string_view text, std::size_t& at) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return std::nullopt;
    }
    // Example: the two bytes E2 9C announce a 3-byte sequence, and 0 + 3 > 2 fails it with at = 1.
    if (at + length > text.size()) {
        ++at;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return std::nullopt;
    }
    at += length;
    return value;
}

std::string quoted_text(std::string_view utf8, CharacterEscape escape) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t start = at;
        const auto c = decode_valid_utf8_at(utf8, at);
        if (!c)
            append_byte_escape(out, static_cast<unsigned char>(utf8[start]));
        else if (const std::string_view escaped = escape(*c); !escaped.empty())
            out += escaped;
        else if (is_showable(*c))
            out.append(utf8.substr(start, at - start));
        else
            append_unicode_escape(out, *c);
    }
    out += '"';
    return out;
}

std::string debug_quoted(std::string_view utf8) {
    return quoted_text(utf8, [](char32_t c) -> std::string_view {
        switch (c) {
        case '\\':
            return "\\\\";
        case '"':
            return "\\\"";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '\0':
            return "\\0";
        default:
            return {};
        }
    });
}

} // namespace varnek
