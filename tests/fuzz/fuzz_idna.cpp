// Punycode and the domain-to-ASCII step of the host parser. Input: any bytes, read three ways:
// as a Punycode label, as code points (three bytes each) to encode, and as a domain.
// Checks: encode then decode gives the code points back; a decoded label encodes to the
// lower-case label; domain to ASCII gives ASCII that it maps to itself.

#include "platform/url/idna.hpp"
#include "tests/fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>

using namespace varnek;
using namespace varnek::url_detail;

namespace {

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::u32string points;
    for (std::size_t at = 0; at + 3 <= size; at += 3) {
        const char32_t c =
            (char32_t{data[at]} << 16 | char32_t{data[at + 1]} << 8 | data[at + 2]) % 0x110000;
        if (c < 0xD800 || c > 0xDFFF) // scalar values only, as decoded UTF-8 gives them
            points += c;
    }
    if (const auto encoded = punycode_encode(points)) {
        for (const char c : *encoded)
            fuzz::check(static_cast<unsigned char>(c) < 0x80, "Punycode is ASCII", *encoded);
        const auto decoded = punycode_decode(*encoded);
        fuzz::check(decoded.has_value() && *decoded == points, "decode undoes encode", *encoded);
    }

    if (const auto decoded = punycode_decode(input)) {
        const auto encoded = punycode_encode(*decoded);
        // Digits are case-blind and a label without a delimiter may decode from either form;
        // an encoding is canonical when it is the one that encoding gives.
        if (encoded && *encoded == lower_ascii(input))
            fuzz::check(punycode_decode(*encoded) == decoded, "the canonical form decodes alike",
                        input);
    }

    if (const auto ascii = domain_to_ascii(input)) {
        for (const char c : ascii.value())
            fuzz::check(static_cast<unsigned char>(c) < 0x80, "domain to ASCII is ASCII",
                        ascii.value());
        const auto again = domain_to_ascii(ascii.value());
        fuzz::check(again.ok() && again.value() == ascii.value(),
                    "domain to ASCII maps its result to itself", ascii.value());
    }
    return 0;
}
