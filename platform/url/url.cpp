/*
 * Names the parse errors and implements ParsedUrl's accessors, which slice href_ with the stored
 * 32-bit offsets. Also holds the special-scheme and default-port table. UrlSerializer::serialise
 * builds href_ and those offsets from a UrlRecord. record_of rebuilds a record from a ParsedUrl,
 * and the parser uses it to turn a base URL back into a record.
 */
#include "platform/url/url.hpp"

#include "platform/url/url_record.hpp"

#include <limits>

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
    // Reached only for a value outside the enumerators.
    return "UrlParseError";
}

std::string debug_text(UrlParseError error) {
    return std::string(url_parse_error_name(error));
}

std::string_view ParsedUrl::username() const noexcept {
    return part(username_start_, username_end_);
}

std::string_view ParsedUrl::password() const noexcept {
    if (username_end_ < host_start_ && href_[username_end_] == ':') {
        return part(username_end_ + 1, host_start_ - 1);
    }
    return {};
}

std::optional<std::string_view> ParsedUrl::host() const noexcept {
    if (!has_host_) {
        return std::nullopt;
    }
    return part(host_start_, host_end_);
}

std::optional<std::string_view> ParsedUrl::query() const noexcept {
    if (!has_query_) {
        return std::nullopt;
    }
    // Skips the '?' and stops at the '#' or at the end.
    return part(query_start_ + 1, fragment_start_);
}

std::optional<std::string_view> ParsedUrl::fragment() const noexcept {
    if (!has_fragment_) {
        return std::nullopt;
    }
    return part(fragment_start_ + 1, static_cast<std::uint32_t>(href_.size()));
}

namespace url_detail {

bool is_special_scheme(std::string_view scheme) noexcept {
    // Special means "file" or any scheme in the default-port table.
    return scheme == "file" || default_port(scheme).has_value();
}

std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept {
    struct Entry {
        std::string_view scheme;
        std::uint16_t port;
    };
    constexpr Entry entries[] = {
        {"ftp", 21}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
    };
    for (const auto& entry : entries) {
        if (entry.scheme == scheme) {
            return entry.port;
        }
    }
    return std::nullopt;
}

bool UrlRecord::special() const noexcept {
    return is_special_scheme(scheme);
}

} // namespace url_detail

Result<ParsedUrl, UrlParseError> UrlSerializer::serialise(const url_detail::UrlRecord& record) {
    ParsedUrl url;
    std::string& out = url.href_;
    // Offsets are taken as 32-bit values while href_ grows. The size check at the end rejects any
    // result whose offsets could not all fit.
    auto mark = [&] { return static_cast<std::uint32_t>(out.size()); };

    out = record.scheme;
    url.scheme_end_ = mark();
    out += ':';
    // Without an authority, all four offsets sit just after the ':', so username(), password() and
    // host() are empty.
    url.username_start_ = url.username_end_ = url.host_start_ = url.host_end_ = mark();
    if (record.host) {
        out += "//";
        url.username_start_ = mark();
        // Credentials are written when either part is non-empty, so a password alone serialises as
        // "//:p@".
        if (!record.username.empty() || !record.password.empty()) {
            out += record.username;
            url.username_end_ = mark();
            if (!record.password.empty()) {
                out += ':';
                out += record.password;
            }
            out += '@';
        } else {
            url.username_end_ = mark();
        }
        url.host_start_ = mark();
        out += *record.host;
        url.host_end_ = mark();
        // The port text is written into href_ but gets no offset; port() returns the stored value
        // instead.
        if (record.port) {
            out += ':';
            out += std::to_string(*record.port);
        }
        url.has_host_ = true;
        url.port_ = record.port;
    } else if (!record.opaque_path && record.path.size() > 1 && record.path[0].empty()) {
        // Without this, "//" would read back as the start of an authority.
        out += "/.";
    }
    // Marked after any "/." prefix, so path() never includes it.
    url.path_start_ = mark();
    if (record.opaque_path) {
        out += *record.opaque_path;
        url.opaque_path_ = true;
    } else {
        for (const auto& segment : record.path) {
            out += '/';
            out += segment;
        }
    }
    url.query_start_ = mark();
    if (record.query) {
        out += '?';
        out += *record.query;
        url.has_query_ = true;
    }
    url.fragment_start_ = mark();
    if (record.fragment) {
        out += '#';
        out += *record.fragment;
        url.has_fragment_ = true;
    }
    // Uses >= so that href_.size() itself, which fragment() uses as an end offset, also fits in 32
    // bits.
    if (out.size() >= std::numeric_limits<std::uint32_t>::max()) {
        return Err{UrlParseError::Overflow};
    }
    return url;
}

// The reverse of serialise, used to pass a ParsedUrl as a parser base. Percent-encoded parts are
// copied as they are.
url_detail::UrlRecord UrlSerializer::record_of(const ParsedUrl& url) {
    url_detail::UrlRecord record;
    record.scheme = url.scheme();
    record.username = url.username();
    record.password = url.password();
    if (auto host = url.host()) {
        record.host = std::string(*host);
    }
    record.port = url.port();
    std::string_view path = url.path();
    if (url.cannot_be_a_base()) {
        record.opaque_path = std::string(path);
    } else {
        // A serialised path is "/" + segment for each segment.
        while (!path.empty()) {
            // Drops the leading '/' of each segment. "/a/b" gives ["a", "b"], "/" gives [""] and
            // an empty path gives no segments.
            path.remove_prefix(1);
            std::size_t slash = path.find('/');
            record.path.emplace_back(path.substr(0, slash));
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
        }
    }
    if (auto query = url.query()) {
        record.query = std::string(*query);
    }
    if (auto fragment = url.fragment()) {
        record.fragment = std::string(*fragment);
    }
    return record;
}

} // namespace varnek
