#pragma once

// The calling thread's stack, written for a failure report.

#include <cstdint>

namespace varnek {

enum class BacktraceStyle : std::uint8_t { Short, Full };

// Writes "stack backtrace:" and one line per frame straight to standard error, ignoring write
// errors. The short style leaves out the failure path's own frames and those below the entry.
void write_backtrace(BacktraceStyle style) noexcept;

} // namespace varnek
