// Reads records separated by NUL bytes from standard input, each an address or base + "\n" +
// address, and writes one line per record: "ok " + href, "error " + the parse error's name, or
// "base-error " + it when the base itself fails.

#include "platform/url/url.hpp"

#include <iostream>
#include <iterator>
#include <string>

using namespace varnek;

int main() {
    const std::string input{std::istreambuf_iterator<char>(std::cin), {}};
    for (std::size_t from = 0; from < input.size();) {
        std::size_t end = input.find('\0', from);
        if (end == std::string::npos)
            end = input.size();
        const std::string_view record = std::string_view(input).substr(from, end - from);
        from = end + 1;
        const std::size_t line_break = record.find('\n');
        if (line_break == std::string_view::npos) {
            const auto url = parse_url(record);
            std::cout << (url ? "ok " + std::string(url->href())
                              : "error " + std::string(url_parse_error_name(url.error())))
                      << '\n';
            continue;
        }
        const auto base = parse_url(record.substr(0, line_break));
        if (!base) {
            std::cout << "base-error " << url_parse_error_name(base.error()) << '\n';
            continue;
        }
        const auto url = parse_url(record.substr(line_break + 1), base.value());
        std::cout << (url ? "ok " + std::string(url->href())
                          : "error " + std::string(url_parse_error_name(url.error())))
                  << '\n';
    }
    return 0;
}
