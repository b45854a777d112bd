#pragma once

// The first address of a configured window.

#include "platform/base/result.hpp"
#include "src/context/shell_config.hpp"

#include <string>
#include <string_view>

namespace varnek {

// The base of application paths when the frontend location is no URL: the shell's own
// protocol for pages built into the program.
inline constexpr std::string_view BUILTIN_PAGES_BASE = "umbral://localhost/";

// An external URL as it stands; an application path against the frontend location when that
// is a URL, else against BUILTIN_PAGES_BASE. The path "index.html" is the base itself.
// The error is a readable reason.
Result<std::string, std::string> first_location(const WindowUrl& url,
                                                const std::optional<FrontendLocation>& frontend);

} // namespace varnek
