#pragma once

// Fatal sites whose position follows the code. The report names the module as the launcher's
// fixed sites are written (`src\shell\shell_runtime`: backslashes, no extension) and the line
// and column of the fail_with_message call, which the compiler takes from where the call stands,
// so an edit above it cannot leave the report naming another line.

#include "src/failure/failure.hpp"

#include <cstdint>
#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace varnek {

#if defined(__cpp_lib_source_location)
using CallPosition = std::source_location;
#else
// clang 14 on libstdc++ (the fuzz build) has no std::source_location; the builtins beneath it
// give the same position.
class CallPosition {
public:
    static constexpr CallPosition
    current(std::uint_least32_t line = __builtin_LINE(),
            std::uint_least32_t column = __builtin_COLUMN()) noexcept {
        CallPosition position;
        position.line_ = line;
        position.column_ = column;
        return position;
    }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return column_; }

private:
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
};
#endif

// The module that holds a fatal site, by the path that reports write.
struct SiteModule {
    std::string_view path;
};

// Writes the report of a plain message at the site of this call in `module`, and unwinds the
// failing thread.
[[noreturn]] inline void fail_with_message(std::string_view message, SiteModule module,
                                           CallPosition call = CallPosition::current()) {
    fail_with_message(message, SourceLocation{module.path, static_cast<std::uint32_t>(call.line()),
                                              static_cast<std::uint32_t>(call.column())});
}

// Writes the report of a plain message at the site of this call in `module`, and ends the
// process at once (fail_and_exit).
[[noreturn]] inline void fail_and_exit(std::string_view message, SiteModule module,
                                       ReportContext context = ReportContext::Thread,
                                       CallPosition call = CallPosition::current()) noexcept {
    fail_and_exit(message,
                  SourceLocation{module.path, static_cast<std::uint32_t>(call.line()),
                                 static_cast<std::uint32_t>(call.column())},
                  context);
}

} // namespace varnek
