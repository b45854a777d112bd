#pragma once

// Text forms shared by both platforms: which characters a debugging text shows as they are,
// and the escapes it writes for the others.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnek {

// False for the general categories Cc, Cf, Cs, Co, Cn (non-characters included), Zl and Zp of
// the Unicode data the program was built with; true for everything else, marks and blanks too.
bool is_showable(char32_t c) noexcept;

// The version of that data, such as "15.0.0".
std::string_view unicode_data_version() noexcept;

// Appends "\u{" + lower-case hex + "}".
void append_unicode_escape(std::string& out, char32_t c);

// Appends "\x" + two lower-case hex digits: the form of a byte that is not UTF-8.
void append_byte_escape(std::string& out, unsigned char byte);

// Decodes the UTF-8 sequence at text[at]; none (and at + 1) for a byte that starts no valid one.
std::optional<char32_t> decode_valid_utf8_at(std::string_view text, std::size_t& at) noexcept;

// The UTF-8 text in double quotes: a byte that starts no UTF-8 sequence as "\x" + two hex digits,
// a character for which `escape` gives a text as that text, any other unshowable one as "\u{…}",
// and every other character as it stands.
using CharacterEscape = std::string_view (*)(char32_t c);
std::string quoted_text(std::string_view utf8, CharacterEscape escape);

// The text in double quotes, with backslashes, quotes and unshowable characters escaped.
std::string debug_quoted(std::string_view utf8);

} // namespace varnek
