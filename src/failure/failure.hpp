#pragma once

// The one way in which code of either subsystem gives up. A fatal failure writes its report to
// standard error, then unwinds the failing thread by throwing FatalUnwind (so every owned value
// on the way is released). Never call it from a noexcept function or let the exception cross a
// C frame: catch FatalUnwind at the frame's edge and rethrow it on the C++ side.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnek {

// The site that a failure report names: a module path (`src\main`), a line and a column. The
// launcher's sites are fixed values that the design gives (fatal_sites.hpp); the shell's own are
// taken from the call that reports them (call_site.hpp).
struct SourceLocation {
    std::string_view file;
    std::uint32_t line;
    std::uint32_t column;
};

inline constexpr int FATAL_EXIT_STATUS = 101;

// Fixed English sentences of the two standard uses.
extern const std::string_view MISSING_VALUE_TEXT;
extern const std::string_view UNEXPECTED_ERROR_TEXT;
// The note after a process's first report, naming the backtrace setting.
extern const std::string_view BACKTRACE_HINT_TEXT;

// Writes the report of a plain message and unwinds the failing thread.
[[noreturn]] void fail_with_message(std::string_view message, const SourceLocation& location);

// Where a report is written from. A signal handler may have interrupted any code, the allocator
// and the dynamic loader among it: a report written there waits for no lock that such code may
// hold, and has no backtrace, since naming frames takes both.
enum class ReportContext : std::uint8_t { Thread, SignalHandler };

// Writes the report of a plain message and ends the process at once with FATAL_EXIT_STATUS,
// unwinding nothing and running no exit handler: for a site inside a C library's callback that
// must neither return into the library nor let an exception cross it, or inside a signal
// handler.
[[noreturn]] void fail_and_exit(std::string_view message, const SourceLocation& location,
                                ReportContext context = ReportContext::Thread) noexcept;

// Writes the report of message + ": " + the error's debug text and unwinds the failing thread.
// The error type provides `std::string debug_text(const E&)`, found by argument lookup.
template <class E>
[[noreturn]] void fail_with_message(std::string_view message, const E& error,
                                    const SourceLocation& location) {
    std::string text(message);
    text += ": ";
    text += debug_text(error);
    fail_with_message(std::string_view(text), location);
}

// Writes "memory allocation of N bytes failed" without allocating and ends the process at once.
[[noreturn]] void fail_allocation(std::size_t size) noexcept;

} // namespace varnek
