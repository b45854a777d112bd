// Prints the Win32 OS layer's text forms for the Wine tests, one line per argument:
//   quote:<hex>          quoted_path_text of the UTF-16 units given as 4-digit hex groups
//   join:<base>|<name>   join_path(base, name), both UTF-8

#include "platform/os/paths.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::wstring units_from_hex(std::string_view hex) {
    std::wstring units;
    for (std::size_t at = 0; at + 4 <= hex.size(); at += 4)
        units += static_cast<wchar_t>(std::stoul(std::string(hex.substr(at, 4)), nullptr, 16));
    return units;
}

std::string probe(std::string_view request) {
    if (request.starts_with("quote:"))
        return varnek::quoted_path_text(varnek::Path(units_from_hex(request.substr(6))));
    if (request.starts_with("join:")) {
        const std::string_view rest = request.substr(5);
        const std::size_t bar = rest.find('|');
        const varnek::Path joined =
            varnek::join_path(varnek::path_from_text(rest.substr(0, bar)), rest.substr(bar + 1));
        return varnek::quoted_path_text(joined);
    }
    return "unknown request";
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string line = probe(argv[i]) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return 0;
}
