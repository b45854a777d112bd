#pragma once

// The URL record the parser works on, and its conversions to and from ParsedUrl.

#include "platform/base/result.hpp"
#include "platform/url/url.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnek {
namespace url_detail {

struct UrlRecord {
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<std::string> host; // serialised
    std::optional<std::uint16_t> port;
    std::vector<std::string> path;          // segments, unless the path is opaque
    std::optional<std::string> opaque_path; // set for a cannot-be-a-base URL
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool special() const noexcept;
};

bool is_special_scheme(std::string_view scheme) noexcept;
std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept;

} // namespace url_detail

class UrlSerializer {
public:
    static Result<ParsedUrl, UrlParseError> serialise(const url_detail::UrlRecord& record);
    static url_detail::UrlRecord record_of(const ParsedUrl& url);
};

} // namespace varnek
