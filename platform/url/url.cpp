#include "platform/url/url.hpp"

namespace varnek {

std::string_view url_parse_error_name(UrlParseError error) noexcept {
    switch (error) {
    case UrlParseError::EmptyHost:
        return "EmptyHost";
    case UrlParseError::IdnaError:
        return "IdnaError";
    case UrlParseError::InvalidPort:
        return "InvalidPort";
    case UrlParseError::InvalidIpv4Address:
        return "InvalidIpv4Address";
    case UrlParseError::InvalidIpv6Address:
        return "InvalidIpv6Address";
    case UrlParseError::InvalidDomainCharacter:
        return "InvalidDomainCharacter";
    case UrlParseError::RelativeUrlWithoutBase:
        return "RelativeUrlWithoutBase";
    case UrlParseError::RelativeUrlWithCannotBeABaseBase:
        return "RelativeUrlWithCannotBeABaseBase";
    case UrlParseError::Overflow:
        return "Overflow";
    }
    return "UrlParseError";
}

std::string debug_text(UrlParseError error) {
    return std::string(url_parse_error_name(error));
}

std::string_view ParsedUrl::username() const noexcept {
    return {};
}
std::string_view ParsedUrl::password() const noexcept {
    return {};
}
std::optional<std::string_view> ParsedUrl::host() const noexcept {
    return std::nullopt;
}
std::optional<std::string_view> ParsedUrl::query() const noexcept {
    return std::nullopt;
}
std::optional<std::string_view> ParsedUrl::fragment() const noexcept {
    return std::nullopt;
}

// Placeholder until the parser lands.
Result<ParsedUrl, UrlParseError> parse_url(std::string_view) {
    return Err{UrlParseError::RelativeUrlWithoutBase};
}
Result<ParsedUrl, UrlParseError> parse_url(std::string_view, const ParsedUrl&) {
    return Err{UrlParseError::RelativeUrlWithoutBase};
}

} // namespace varnek
