#pragma once

// URL parsing after the WHATWG URL Standard, for the addresses the launcher and the window
// shell handle: special schemes (http, https, ws, wss, ftp, file), non-special ones with or
// without an authority, opaque paths, relative references against a base.

#include "platform/base/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnek {

// The kinds of input the standard makes the parser reject.
enum class UrlParseError {
    EmptyHost,
    IdnaError,
    InvalidPort,
    InvalidIpv4Address,
    InvalidIpv6Address,
    InvalidDomainCharacter,
    RelativeUrlWithoutBase,
    RelativeUrlWithCannotBeABaseBase,
    Overflow, // the result would not fit the 32-bit offsets of ParsedUrl
};

std::string_view url_parse_error_name(UrlParseError error) noexcept;
std::string debug_text(UrlParseError error);

// A parsed, normalised URL. Every part is a view into href(), so it stays valid as long as the
// ParsedUrl it came from.
class ParsedUrl {
public:
    std::string_view href() const noexcept { return href_; }
    // Lower-case, without the ":".
    std::string_view scheme() const noexcept { return part(0, scheme_end_); }
    // Percent-encoded; empty when absent.
    std::string_view username() const noexcept;
    std::string_view password() const noexcept;
    // Serialised host: a domain, a dotted IPv4 address, "[" IPv6 "]" or an opaque host; "" for
    // an empty host ("file:///x"); absent when the URL has no authority.
    std::optional<std::string_view> host() const noexcept;
    // Absent when there is none or it equals the scheme's default port.
    std::optional<std::uint16_t> port() const noexcept { return port_; }
    // The serialised path: "/" + segments, or the opaque path of a cannot-be-a-base URL.
    std::string_view path() const noexcept { return part(path_start_, query_start_); }
    // Without the "?" / "#".
    std::optional<std::string_view> query() const noexcept;
    std::optional<std::string_view> fragment() const noexcept;
    // True when the path is opaque ("mailto:x", "c:text"): no relative reference resolves
    // against it but a lone fragment.
    bool cannot_be_a_base() const noexcept { return opaque_path_; }

    friend bool operator==(const ParsedUrl& a, const ParsedUrl& b) noexcept {
        return a.href_ == b.href_;
    }

private:
    friend class UrlSerializer;

    std::string_view part(std::uint32_t begin, std::uint32_t end) const noexcept {
        return std::string_view(href_).substr(begin, end - begin);
    }

    // href_ = scheme ":" ["//" [user [":" pass] "@"] host [":" port]] path ["?" q] ["#" f]
    std::string href_;
    std::uint32_t scheme_end_ = 0;     // index of the ":"
    std::uint32_t username_start_ = 0; // after "//", or scheme_end_ + 1 without an authority
    std::uint32_t username_end_ = 0;
    std::uint32_t host_start_ = 0; // == host_end_ when the host is empty or absent
    std::uint32_t host_end_ = 0;
    std::uint32_t path_start_ = 0;
    std::uint32_t query_start_ = 0;    // index of "?", or of the end of the path
    std::uint32_t fragment_start_ = 0; // index of "#", or href_.size()
    std::optional<std::uint16_t> port_;
    bool has_host_ = false;
    bool has_query_ = false;
    bool has_fragment_ = false;
    bool opaque_path_ = false;
};

Result<ParsedUrl, UrlParseError> parse_url(std::string_view input);
Result<ParsedUrl, UrlParseError> parse_url(std::string_view input, const ParsedUrl& base);

} // namespace varnek
