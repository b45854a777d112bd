/*
 * Checks first_location over a table of window URLs and frontend locations, comparing the full
 * address text. frontend_url takes value() without checking, so every text passed to it must
 * parse.
 */
#include "src/shell/first_location.hpp"

#include <gtest/gtest.h>

namespace varnek {
namespace {

FrontendLocation frontend_url(std::string_view text) {
    return FrontendUrl{parse_url(text).value()};
}

TEST(FirstLocation, ResolvesApplicationPathsAgainstTheFrontend) {
    struct Case {
        WindowUrl url;
        std::optional<FrontendLocation> frontend;
        std::string expected;
    };
    const Case cases[] = {
        // The program's own window: the frontend location itself.
        {AppPath{path_from_text("index.html")}, frontend_url("c:/varnek-build/varnek-ui"),
         "c:/varnek-build/varnek-ui"},
        {AppPath{path_from_text("about.html")}, frontend_url("c:/varnek-build/varnek-ui"),
         "c:/varnek-build/about.html"},
        {AppPath{path_from_text("index.html")}, frontend_url("http://localhost:3000/app/"),
         "http://localhost:3000/app/"},
        {AppPath{path_from_text("sub/page.html")}, frontend_url("http://localhost:3000/app/"),
         "http://localhost:3000/app/sub/page.html"},
        {AppPath{path_from_text("index.html")}, std::nullopt, "umbral://localhost/"},
        {AppPath{path_from_text("index.html")}, FrontendFolder{path_from_text("dist")},
         "umbral://localhost/"},
        {AppPath{path_from_text("a.html")}, std::nullopt, "umbral://localhost/a.html"},
        {ExternalUrl{parse_url("https://example.com/x").value()},
         frontend_url("c:/varnek-build/varnek-ui"), "https://example.com/x"},
    };
    for (const Case& c : cases) {
        const auto location = first_location(c.url, c.frontend);
        // ASSERT stops the test at the first failing case, so value() is never read from an error.
        ASSERT_TRUE(location.ok()) << c.expected;
        EXPECT_EQ(location.value(), c.expected);
    }
}

} // namespace
} // namespace varnek
