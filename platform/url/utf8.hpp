#pragma once

// The small part of UTF-8 the URL parser needs: decoding with replacement of bad sequences, and
// encoding code points back.

#include <string>
#include <string_view>

namespace varnek::url_detail {

inline constexpr char32_t replacement_character = 0xFFFD;

// Decodes bytes as UTF-8; each maximal invalid subsequence becomes U+FFFD.
std::u32string decode_utf8_replacing_invalid(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

// The bytes again, with every invalid sequence replaced by the UTF-8 form of U+FFFD.
std::string valid_utf8(std::string_view bytes);

} // namespace varnek::url_detail
