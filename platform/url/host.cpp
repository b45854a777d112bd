/*
 * Turns the host part of a URL into its serialised form, following the WHATWG URL host rules.
 * parse_host takes one of three paths. A bracketed host is parsed as IPv6 and rewritten in
 * compressed form. An opaque host is only checked for forbidden bytes and percent-encoded. Any
 * other host is percent-decoded, converted by domain_to_ascii and checked again; if its last label
 * is a number, it must parse as IPv4 and is rewritten in dotted decimal.
 */
#include "platform/url/host.hpp"

#include "platform/url/idna.hpp"
#include "platform/url/percent_encoding.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace varnek::url_detail {
namespace {

bool is_forbidden_host_byte(unsigned char c) {
    // The length is given so that the NUL byte at the front belongs to the set; a view built from
    // a plain pointer would stop before it.
    constexpr std::string_view forbidden("\0\t\n\r #/:<>?@[\\]^|", 18);
    return forbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_forbidden_domain_byte(unsigned char c) {
    // Domains, checked after decoding, also exclude every C0 control, '%' and DEL.
    return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Always returns at least one part: "" gives {""} and "a." gives {"a", ""}. On the last part dot
// is npos, and substr clamps the oversized length to the end.
std::vector<std::string_view> split_on_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

// One dotted part: decimal, "0x" hex or "0" octal. Values above 2^32 saturate, which is
// enough to reject them.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
    if (part.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    // The radix comes from the prefix: "0x1F" is 31 and "010" is 8, while "0" alone stays decimal.
    // A bare "0x" leaves no digits and reads as 0.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    constexpr std::uint64_t saturated = std::uint64_t{1} << 33;
    std::uint64_t value = 0;
    for (char c : part) {
        int digit = hex_value(c);
        // hex_value also accepts letters, so this check is what rejects 'a' to 'f' in decimal and
        // '8' or '9' in octal.
        if (digit < 0 || static_cast<unsigned>(digit) >= radix) {
            return std::nullopt;
        }
        // Capping at 2^33 keeps value*16 far below 2^64. Any capped value still exceeds every
        // allowed IPv4 number, so it is rejected later.
        value = std::min(value * radix + static_cast<unsigned>(digit), saturated);
    }
    return value;
}

// Whether the host parser must read this domain as an IPv4 address.
bool ends_in_a_number(std::string_view domain) {
    auto parts = split_on_dots(domain);
    // A single trailing dot is ignored, and an empty domain is not a number.
    if (parts.back().empty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) {
        return true;
    }
    // A last label such as "0x10" also counts, while "com" does not, because 'c' is not a decimal
    // digit.
    return parse_ipv4_number(last).has_value();
}

Result<std::string, UrlParseError> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        // Only forbidden host bytes fail. '%' and every other byte pass through without decoding.
        if (is_forbidden_host_byte(static_cast<unsigned char>(c))) {
            return Err{UrlParseError::InvalidDomainCharacter};
        }
    }
    std::string out;
    append_percent_encoded(out, input, EncodeSet::C0Control);
    return out;
}

} // namespace

Result<std::uint32_t, UrlParseError> parse_ipv4(std::string_view input) {
    auto parts = split_on_dots(input);
    // One trailing dot is allowed, so "1.2.3.4." reads as four parts. An empty part anywhere else
    // fails in parse_ipv4_number.
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return Err{UrlParseError::InvalidIpv4Address};
    }
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number) {
            return Err{UrlParseError::InvalidIpv4Address};
        }
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return Err{UrlParseError::InvalidIpv4Address};
        }
    }
    // The last number fills the bytes the others left.
    std::uint64_t last = numbers.back();
    // With n numbers, the last may fill 5-n bytes: a lone number may be up to 2^32-1, but with
    // four numbers the last may only be 0 to 255.
    if (last >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) {
        return Err{UrlParseError::InvalidIpv4Address};
    }
    std::uint64_t address = last;
    // Earlier numbers take the top bytes in order: "192.168.1" gives 192<<24 + 168<<16 + 1, which
    // serialises as 192.168.0.1.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

Result<Ipv6Address, UrlParseError> parse_ipv6(std::string_view input) {
    const auto fail = Err{UrlParseError::InvalidIpv6Address};
    // address holds eight 16-bit pieces. compress records the piece index just after "::", where
    // the zero run goes.
    Ipv6Address address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
    auto at_end = [&] { return p >= input.size(); };

    // A leading "::" consumes both colons and moves piece to 1, so compress is 1; a single leading
    // ':' fails.
    if (at(p) == ':') {
        if (at(p + 1) != ':') {
            return fail;
        }
        p += 2;
        compress = ++piece;
    }
    while (!at_end()) {
        if (piece == 8) {
            return fail;
        }
        // Reaching ':' at the top of the loop means the previous piece already used one colon, so
        // this is the second colon of "::". A second "::" fails.
        if (at(p) == ':') {
            if (compress) {
                return fail;
            }
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // Reads at most four hex digits; a fifth is left in place and then fails as an unexpected
        // character.
        while (length < 4 && !at_end() && hex_value(at(p)) >= 0) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.' && !at_end()) {
            // An embedded IPv4 address fills the last two pieces.
            if (length == 0 || piece > 6) {
                return fail;
            }
            // Rewinds over the hex digits just read and re-reads them as decimal IPv4 parts, which
            // need two free pieces, hence piece at most 6.
            p -= length;
            int numbers_seen = 0;
            while (!at_end()) {
                if (numbers_seen > 0) {
                    if (at(p) != '.' || numbers_seen >= 4) {
                        return fail;
                    }
                    ++p;
                }
                if (!is_digit(at(p)) || at_end()) {
                    return fail;
                }
                std::optional<unsigned> part;
                while (!at_end() && is_digit(at(p))) {
                    unsigned digit = static_cast<unsigned>(at(p) - '0');
                    if (part && *part == 0) {
                        return fail; // no leading zeros
                    }
                    part = part.value_or(0) * 10 + digit;
                    if (*part > 255) {
                        return fail;
                    }
                    ++p;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *part);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece;
                }
            }
            if (numbers_seen != 4) {
                return fail;
            }
            break;
        }
        // A colon must be followed by more text, so "1:" fails. Any other byte after the digits
        // also fails.
        if (!at_end() && at(p) == ':') {
            ++p;
            if (at_end()) {
                return fail;
            }
        } else if (!at_end()) {
            return fail;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        // Moves the pieces read after "::" to the end. For "1::2", piece is 3 and compress is 2,
        // so one swap moves 2 from piece 2 to piece 7 and leaves zeros between.
        std::size_t swaps = piece - *compress;
        for (std::size_t i = 7; i != 0 && swaps > 0; --i, --swaps) {
            std::swap(address[i], address[*compress + swaps - 1]);
        }
    } else if (piece != 8) {
        return fail;
    }
    return address;
}

std::string serialise_ipv4(std::uint32_t address) {
    std::string out;
    // Prints the four bytes from the most significant down: 0x7F000001 gives 127.0.0.1.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift > 0) {
            out += '.';
        }
    }
    return out;
}

std::string serialise_ipv6(const Ipv6Address& address) {
    // The first longest run of zero pieces, if it is at least two long.
    std::size_t best_start = 8;
    // Starting best_length at 1 with a strict > means only runs of two or more count, and among
    // equal runs the first wins.
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && address[j] == 0) {
            ++j;
        }
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            // The ':' after the previous piece is already written, so a run in the middle adds one
            // colon and a run at the start adds two. A run reaching the end leaves the output
            // ending in "::", as in "1::".
            out += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        std::string piece;
        // Lowercase hex without leading zeros and with at least one digit, so a zero piece prints
        // as "0".
        for (unsigned v = address[i]; v != 0 || piece.empty(); v >>= 4) {
            piece.insert(piece.begin(), hex[v & 0xF]);
        }
        out += piece;
        if (i != 7) {
            out += ':';
        }
    }
    return out;
}

Result<std::string, UrlParseError> parse_host(std::string_view input, bool opaque) {
    if (input.starts_with('[')) {
        // The brackets are dropped for parsing and put back around the serialised address, so
        // [0:0::1] becomes [::1].
        if (!input.ends_with(']') || input.size() < 2) {
            return Err{UrlParseError::InvalidIpv6Address};
        }
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address.ok()) {
            return Err{address.error()};
        }
        std::string out(1, '[');
        out += serialise_ipv6(address.value());
        out += ']';
        return out;
    }
    // Opaque hosts skip percent-decoding and domain_to_ascii.
    if (opaque) {
        return parse_opaque_host(input);
    }
    auto domain = domain_to_ascii(percent_decode(input));
    if (!domain.ok()) {
        return Err{domain.error()};
    }
    // Checked after decoding and conversion, so a percent-encoded forbidden byte is caught here.
    for (char c : domain.value()) {
        if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) {
            return Err{UrlParseError::InvalidDomainCharacter};
        }
    }
    if (ends_in_a_number(domain.value())) {
        auto address = parse_ipv4(domain.value());
        if (!address.ok()) {
            return Err{address.error()};
        }
        return serialise_ipv4(address.value());
    }
    return std::move(domain.value());
}

} // namespace varnek::url_detail
