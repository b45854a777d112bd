#pragma once

// Domain to ASCII, the non-strict form the URL host parser uses.
//
// ASCII domains are handled fully. Non-ASCII labels (and "xn--" labels, once decoded) are
// accepted only when every code point is already in its mapped, composed form or is one of the
// few simple capitals folded here: lower-case Latin-1, Greek and Cyrillic letters, kana, CJK
// ideographs and Hangul syllables. Those need no Unicode tables; anything else fails with
// IdnaError rather than being encoded wrongly.

#include "platform/base/result.hpp"
#include "platform/url/url.hpp"

#include <string>
#include <string_view>

namespace varnek::url_detail {

Result<std::string, UrlParseError> domain_to_ascii(std::string_view domain);

// RFC 3492 Punycode, without the "xn--" prefix. Failure is an empty optional.
std::optional<std::string> punycode_encode(std::u32string_view label);
std::optional<std::u32string> punycode_decode(std::string_view label);

} // namespace varnek::url_detail
