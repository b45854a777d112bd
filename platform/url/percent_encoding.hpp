#pragma once

// Percent-encoding with the URL standard's encode sets, and percent-decoding.

#include <string>
#include <string_view>

namespace varnek::url_detail {

// Each set holds the one before it in this list, but Query does not hold Fragment's "`".
enum class EncodeSet {
    C0Control,    // C0 controls and every byte above "~"
    Fragment,     // + space " < > `
    Query,        // C0Control + space " # < >
    SpecialQuery, // Query + '
    Path,         // Query + ? ^ ` { }
    Userinfo,     // Path + / : ; = @ [ \ ] |
};

// The value of one hex digit, or -1.
int hex_value(char c) noexcept;

bool in_encode_set(unsigned char byte, EncodeSet set) noexcept;

// Appends bytes (valid UTF-8), writing those in the set as "%XX".
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// "%XX" with two hex digits becomes its byte; every other byte stays as it is.
std::string percent_decode(std::string_view text);

} // namespace varnek::url_detail
