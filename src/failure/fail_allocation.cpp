#include "platform/os/stream.hpp"
#include "src/failure/failure.hpp"

#include <charconv>

namespace varnek {

void fail_allocation(std::size_t size) noexcept {
    // Formatted on the stack: there is no memory to ask for.
    constexpr std::string_view head = "memory allocation of ";
    constexpr std::string_view tail = " bytes failed\n";
    char line[head.size() + 20 + tail.size()];
    char* at = line + head.copy(line, head.size());
    at = std::to_chars(at, line + sizeof line, size).ptr;
    at += tail.copy(at, tail.size());
    write_stderr_raw(std::string_view(line, static_cast<std::size_t>(at - line)));
    fail_fast();
}

} // namespace varnek
