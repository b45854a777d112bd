#pragma once

// The host parser: a domain, an IPv4 address (with the number forms browsers accept), a
// bracketed IPv6 address, or, for non-special schemes, an opaque host. Gives the serialised host.

#include "platform/base/result.hpp"
#include "platform/url/url.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnek::url_detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// `input` is non-empty unless `opaque` is set.
Result<std::string, UrlParseError> parse_host(std::string_view input, bool opaque);

Result<std::uint32_t, UrlParseError> parse_ipv4(std::string_view input);
Result<Ipv6Address, UrlParseError> parse_ipv6(std::string_view input);

std::string serialise_ipv4(std::uint32_t address);
// The shortest form: lower-case hex, the first longest run of two or more zero pieces as "::".
std::string serialise_ipv6(const Ipv6Address& address);

} // namespace varnek::url_detail
