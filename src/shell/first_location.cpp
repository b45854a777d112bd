/*
 * Works out the first address a window loads. An external URL is returned as written; an
 * application path is resolved against the frontend URL, or against BUILTIN_PAGES_BASE when the
 * frontend is absent or a folder, and the path index.html stands for the base itself.
 */
#include "src/shell/first_location.hpp"

namespace varnek {

Result<std::string, std::string> first_location(const WindowUrl& url,
                                                const std::optional<FrontendLocation>& frontend) {
    if (const auto* external = std::get_if<ExternalUrl>(&url))
        return std::string(external->url.href());

    // A frontend URL is already parsed, so only the built-in base can fail here, and that failure
    // is reported rather than replaced.
    const auto base_url = [&]() -> Result<ParsedUrl, UrlParseError> {
        if (frontend)
            if (const auto* frontend_url = std::get_if<FrontendUrl>(&*frontend))
                return frontend_url->url;
        return parse_url(BUILTIN_PAGES_BASE);
    }();
    if (!base_url)
        return Err{"the page base does not parse: " + debug_text(base_url.error())};

    // Reached only for a non-external URL; std::get throws if the variant holds anything but
    // AppPath.
    const std::string path = std::get<AppPath>(url).path.generic_string();
    if (path == "index.html")
        return std::string(base_url->href());
    // Resolution replaces the base's last segment: about.html against c:/varnek-build/varnek-ui
    // gives c:/varnek-build/about.html, while a base ending in / has the path appended.
    auto resolved = parse_url(path, base_url.value());
    if (!resolved)
        return Err{"the page path " + path + " does not resolve: " + debug_text(resolved.error())};
    return std::string(resolved->href());
}

} // namespace varnek
