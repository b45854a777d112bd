/*
 * Converts a host's domain to its ASCII form. ASCII domains with no label starting "xn--" are only
 * lower-cased. Any other domain is decoded from UTF-8, its simple capitals and alternative full
 * stops are folded, and it is split on '.' so each label goes through label_to_ascii. That
 * function checks existing "xn--" labels by a Punycode round trip, passes plain ASCII labels
 * through, and Punycode-encodes non-ASCII labels whose code points are all in the small
 * repertoire. punycode_encode and punycode_decode share adapt, threshold and the digit helpers,
 * which hold the bias state of the algorithm.
 */
#include "platform/url/idna.hpp"

#include "platform/url/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace varnek::url_detail {
namespace {

constexpr std::uint32_t base = 36;
constexpr std::uint32_t tmin = 1;
constexpr std::uint32_t tmax = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr std::uint32_t initial_n = 0x80;
constexpr std::uint32_t max_value = std::numeric_limits<std::uint32_t>::max();

// Bias adaptation after each encoded or decoded delta. The first delta of a label is divided by
// damp and later ones by 2. For example, adapt(1000, 1, true) gives 1000/700 = 1, then 1 + 1/1 =
// 2; the loop is skipped because 2 is not above 455, so it returns 36*2/(2+38) = 1.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    // (base - tmin) * tmax / 2 is 35 * 26 / 2 = 455. Each division by 35 adds another base to k.
    while (delta > ((base - tmin) * tmax) / 2) {
        delta /= base - tmin;
        k += base;
    }
    return k + (base - tmin + 1) * delta / (delta + skew);
}

// Clamps k - bias into [tmin, tmax] = [1, 26]. With the initial bias 72, k = 36 and k = 72 give 1,
// and k = 108 reaches bias + tmax = 98 and gives 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) {
        return tmin;
    }
    return k >= bias + tmax ? tmax : k - bias;
}

// Expects d < 36. Values 0 to 25 become 'a' to 'z' and 26 to 35 become '0' to '9'; the output is
// always lower-case.
char encode_digit(std::uint32_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26);
}

// Accepts either case for letters. Anything else, including '-', is not a digit and makes decoding
// fail.
std::optional<std::uint32_t> decode_digit(char c) {
    if (c >= 'a' && c <= 'z') {
        return c - 'a';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 26;
    }
    return std::nullopt;
}

// The simple capitals whose lower-case form is a single code point at a fixed distance.
char32_t fold_simple_capital(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F)) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    switch (c) {
    case 0x386:
        return 0x3AC;
    case 0x388:
    case 0x389:
    case 0x38A:
        return c + 0x25;
    case 0x38C:
        return 0x3CC;
    case 0x38E:
    case 0x38F:
        return c + 0x3F;
    case 0x3002: // ideographic and full-width full stops separate labels too
    case 0xFF0E:
    case 0xFF61:
        return '.';
    }
    return c;
}

// Non-ASCII code points valid in a label as they stand, left-to-right, needing no composition.
bool in_simple_repertoire(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    constexpr Range ranges[] = {
        {0x00DF, 0x00F6}, {0x00F8, 0x00FF}, {0x03AC, 0x03CE}, {0x0430, 0x045F}, {0x3041, 0x3096},
        {0x30A1, 0x30FA}, {0x30FC, 0x30FC}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
    };
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](Range r) { return c >= r.first && c <= r.last; });
}

bool is_ascii(std::u32string_view label) {
    return std::all_of(label.begin(), label.end(), [](char32_t c) { return c < 0x80; });
}

bool starts_with_ace_prefix(std::u32string_view label) {
    return label.starts_with(U"xn--");
}

// A decoded "xn--" label must hold what a Unicode label would have been encoded from.
bool valid_decoded_label(std::u32string_view label) {
    if (label.empty() || is_ascii(label)) {
        return false;
    }
    return std::all_of(label.begin(), label.end(), [](char32_t c) {
        return c < 0x80 ? !(c >= 'A' && c <= 'Z') && c != '.' : in_simple_repertoire(c);
    });
}

// Only 'A' to 'Z' change; bytes at or above 0x80 are left as they are.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 0x20);
        }
    }
    return out;
}

// Checks the start of the text and the position after each dot. For "a.xn--b", position 0 fails,
// the dot at 1 moves start to 2, and "xn--b" matches. The input must already be lower-case,
// because "XN--" is not matched.
bool has_ace_label(std::string_view lower) {
    for (std::size_t start = 0;;) {
        if (lower.substr(start).starts_with("xn--")) {
            return true;
        }
        std::size_t dot = lower.find('.', start);
        if (dot == std::string_view::npos) {
            return false;
        }
        start = dot + 1;
    }
}

// By this point fold_simple_capital has lower-cased every ASCII letter, so the prefix test sees
// "xn--" in any original case. An "xn--" label is returned as written, but only when decoding and
// re-encoding the part after the prefix reproduces it exactly. That rejects any encoding the
// encoder itself would not produce.
Result<std::string, UrlParseError> label_to_ascii(std::u32string_view label) {
    std::string out;
    if (starts_with_ace_prefix(label)) {
        if (!is_ascii(label)) {
            return Err{UrlParseError::IdnaError};
        }
        for (char32_t c : label) {
            out += static_cast<char>(c);
        }
        auto decoded = punycode_decode(std::string_view(out).substr(4));
        if (!decoded || !valid_decoded_label(*decoded) ||
            punycode_encode(*decoded) != out.substr(4)) {
            return Err{UrlParseError::IdnaError};
        }
        return out;
    }
    if (is_ascii(label)) {
        for (char32_t c : label) {
            out += static_cast<char>(c);
        }
        return out;
    }
    // ASCII code points may be mixed in freely; only the non-ASCII ones must be in the repertoire.
    bool simple = std::all_of(label.begin(), label.end(),
                              [](char32_t c) { return c < 0x80 || in_simple_repertoire(c); });
    // Encoding is tried only for simple labels. punycode_encode can also fail on overflow, and
    // both cases end in IdnaError.
    auto encoded = simple ? punycode_encode(label) : std::nullopt;
    if (!encoded) {
        return Err{UrlParseError::IdnaError};
    }
    return "xn--" + *encoded;
}

} // namespace

// Copies the basic code points in order, adds '-' if there were any, then handles the rest in
// increasing code point order. Each occurrence is written as a variable-length integer of delta.
// For "ü" (0xFC): delta = 0xFC - 0x80 = 124. At k=36 (t=1) the digit is 1 + 123%35 = 19 ('t') and
// q becomes 3. At k=72 (t=1) the digit is 1 + 2%35 = 3 ('d') and q becomes 0. At k=108 t is 26, so
// the loop stops and writes 'a', giving "tda".
std::optional<std::string> punycode_encode(std::u32string_view input) {
    std::string out;
    for (char32_t c : input) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        }
    }
    const auto basic = static_cast<std::uint32_t>(out.size());
    std::uint32_t handled = basic;
    if (basic > 0) {
        out += '-';
    }
    std::uint32_t n = initial_n;
    std::uint32_t delta = 0;
    std::uint32_t bias = initial_bias;
    while (handled < input.size()) {
        std::uint32_t m = max_value;
        for (char32_t c : input) {
            if (c >= n && c < m) {
                m = c;
            }
        }
        // Checks that delta + (m - n) * (handled + 1) fits in 32 bits before computing it.
        if (m - n > (max_value - delta) / (handled + 1)) {
            return std::nullopt;
        }
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : input) {
            // Each smaller code point raises delta by one. A wrap to zero means overflow.
            if (c < n && ++delta == 0) {
                return std::nullopt;
            }
            if (c != n) {
                continue;
            }
            std::uint32_t q = delta;
            for (std::uint32_t k = base;; k += base) {
                std::uint32_t t = threshold(k, bias);
                if (q < t) {
                    break;
                }
                out += encode_digit(t + (q - t) % (base - t));
                q = (q - t) / (base - t);
            }
            out += encode_digit(q);
            // The first flag is true only for the first non-basic code point, because handled
            // still equals basic then.
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        // Advancing n past m makes the next pass look for the next larger code point.
        ++delta;
        ++n;
    }
    return out;
}

// Everything before the last '-' is copied as basic code points. Without a dash, the whole input
// is digits. Each integer adds to i; then n rises by i / (length + 1) and the code point is
// inserted at i % (length + 1). For "tda": i = 19, then 19 + 3*35 = 124, then 'a' ends the integer
// at t=26. With length 1, n = 0x80 + 124 = 0xFC, inserted at 0.
std::optional<std::u32string> punycode_decode(std::string_view input) {
    std::u32string out;
    std::size_t pos = 0;
    if (auto dash = input.rfind('-'); dash != std::string_view::npos) {
        for (char c : input.substr(0, dash)) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                return std::nullopt;
            }
            out += static_cast<char32_t>(c);
        }
        pos = dash + 1;
    }
    std::uint32_t n = initial_n;
    std::uint32_t i = 0;
    std::uint32_t bias = initial_bias;
    while (pos < input.size()) {
        std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            if (pos >= input.size()) {
                return std::nullopt;
            }
            auto digit = decode_digit(input[pos++]);
            // Checks that i + digit * w does not overflow, before it is computed.
            if (!digit || *digit > (max_value - i) / w) {
                return std::nullopt;
            }
            i += *digit * w;
            std::uint32_t t = threshold(k, bias);
            if (*digit < t) {
                break;
            }
            if (w > max_value / (base - t)) {
                return std::nullopt;
            }
            w *= base - t;
        }
        auto length = static_cast<std::uint32_t>(out.size() + 1);
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > max_value - n) {
            return std::nullopt;
        }
        n += i / length;
        i %= length;
        // Code points past U+10FFFF and surrogates cannot be real code points, so they fail.
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) {
            return std::nullopt;
        }
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        // The next insertion counts from just after this one.
        ++i;
    }
    return out;
}

// Fails on an empty result. Empty labels are kept, so "a..b" keeps both dots. An ASCII domain that
// has an "xn--" label skips the fast path, so that label gets checked.
Result<std::string, UrlParseError> domain_to_ascii(std::string_view domain) {
    bool ascii = std::all_of(domain.begin(), domain.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string lower = ascii_lower(domain);
        if (!has_ace_label(lower)) {
            if (lower.empty()) {
                return Err{UrlParseError::IdnaError};
            }
            return lower;
        }
    }
    std::u32string mapped = decode_utf8_replacing_invalid(domain);
    for (char32_t& c : mapped) {
        // A replacement_character in the decoded text fails the whole domain instead of being
        // encoded.
        if (c == replacement_character) {
            return Err{UrlParseError::IdnaError};
        }
        c = fold_simple_capital(c);
    }
    std::string out;
    std::u32string_view rest = mapped;
    // The last label is the text after the final dot, so "a." gives an empty last label and "a."
    // comes out unchanged.
    while (true) {
        std::size_t dot = rest.find(U'.');
        auto label = label_to_ascii(rest.substr(0, dot));
        if (!label.ok()) {
            return Err{label.error()};
        }
        out += label.value();
        if (dot == std::u32string_view::npos) {
            break;
        }
        out += '.';
        rest.remove_prefix(dot + 1);
    }
    if (out.empty()) {
        return Err{UrlParseError::IdnaError};
    }
    return out;
}

} // namespace varnek::url_detail
