// URL parsing with and without a base. Input: the address, or base + "\n" + address.
// Checks: a parsed URL's href parses again to itself, with and without the base; its parts are
// pieces of its href; the scheme is lower case.

#include "platform/url/url.hpp"
#include "tests/fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>

using namespace varnek;

namespace {

void check_parts(const ParsedUrl& url) {
    const std::string_view href = url.href();
    fuzz::check(href.substr(0, url.scheme().size()) == url.scheme() &&
                    href[url.scheme().size()] == ':',
                "href begins with the scheme and a colon", href);
    for (const char c : url.scheme())
        fuzz::check(!(c >= 'A' && c <= 'Z'), "scheme in lower case", href);
    // The parser drops tabs and line breaks; a blank stays only in an opaque path.
    fuzz::check(href.find_first_of("\t\n\r") == std::string_view::npos,
                "no tab or line break in href", href);
    const auto inside = [&](std::string_view part) {
        return part.empty() || (part.data() >= href.data() &&
                                part.data() + part.size() <= href.data() + href.size());
    };
    fuzz::check(inside(url.path()) && inside(url.username()) && inside(url.password()),
                "parts lie inside href", href);
    if (const auto query = url.query())
        fuzz::check(inside(*query), "query inside href", href);
    if (const auto fragment = url.fragment())
        fuzz::check(inside(*fragment), "fragment inside href", href);
}

void check_reparse(const ParsedUrl& url, const ParsedUrl* base) {
    const auto again = parse_url(url.href());
    fuzz::check(again.ok(), "href parses again", url.href());
    fuzz::check(again->href() == url.href(), "href parses to itself",
                std::string(url.href()) + "\n" + std::string(again->href()));
    if (base != nullptr) {
        const auto against_base = parse_url(url.href(), *base);
        fuzz::check(against_base.ok() && against_base->href() == url.href(),
                    "an absolute href is itself against any base", url.href());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_break = input.find('\n');
    if (line_break == std::string_view::npos) {
        if (const auto url = parse_url(input)) {
            check_parts(url.value());
            check_reparse(url.value(), nullptr);
        }
        return 0;
    }
    const auto base = parse_url(input.substr(0, line_break));
    if (!base)
        return 0;
    if (const auto url = parse_url(input.substr(line_break + 1), base.value())) {
        check_parts(url.value());
        check_reparse(url.value(), &base.value());
    }
    return 0;
}
