/*
 * Percent-encodes with the URL encode sets and percent-decodes. Each set is a row of a
 * compile-time table, built from that set's extra printable bytes. in_encode_set counts C0
 * controls, DEL and every non-ASCII byte as part of every set, so the table only decides for
 * printable ASCII. append_percent_encoded writes upper-case "%XX".
 */
#include "platform/url/percent_encoding.hpp"

#include <array>

namespace varnek::url_detail {
namespace {

// Must equal the number of EncodeSet enumerators, since the table is built by casting 0 to 5 to
// EncodeSet and indexed by the enum value.
constexpr std::size_t set_count = 6;

constexpr std::string_view extra_bytes(EncodeSet set) {
    switch (set) {
    case EncodeSet::C0Control:
        return "";
    case EncodeSet::Fragment:
        return " \"<>`";
    case EncodeSet::Query:
        return " \"#<>";
    case EncodeSet::SpecialQuery:
        return " \"#<>'";
    case EncodeSet::Path:
        return " \"#<>?^`{}";
    case EncodeSet::Userinfo:
        return " \"#<>?^`{}/:;=@[\\]|";
    }
    return "";
}

// One row of flags per set, for the printable ASCII bytes.
constexpr auto printable_table = [] {
    std::array<std::array<bool, 128>, set_count> table{};
    for (std::size_t s = 0; s < set_count; ++s) {
        for (char c : extra_bytes(static_cast<EncodeSet>(s))) {
            table[s][static_cast<unsigned char>(c)] = true;
        }
    }
    return table;
}();

} // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) noexcept {
    // Bytes below 0x20, 0x7F and every byte of a multi-byte UTF-8 sequence are always encoded.
    if (byte < 0x20 || byte > 0x7E) {
        return true;
    }
    return printable_table[static_cast<std::size_t>(set)][byte];
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
    constexpr char hex[] = "0123456789ABCDEF";
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (in_encode_set(byte, set)) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' is decoded only when two more characters follow and both are hex. "%41" gives 'A'
        // and skips both digits, while "%4" at the end or "%zz" pass through unchanged.
        int high = text[i] == '%' && i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
        int low = high >= 0 ? hex_value(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace varnek::url_detail
