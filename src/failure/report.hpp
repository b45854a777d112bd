#pragma once

// The failure report of a fatal failure, written by the failing thread.

#include "src/failure/failure.hpp"

#include <string_view>

namespace varnek {

// The environment variable that switches backtraces on: unset or "0" off, "full" full, any other
// value short. Read at the process's first report and kept.
inline constexpr std::string_view BACKTRACE_SETTING_VARIABLE = "VARNEK_BACKTRACE";

// Longer reports are written piece by piece.
inline constexpr std::size_t REPORT_BUFFER_SIZE = 512;

// Writes the report (and the note or the backtrace) under the process-wide report lock, straight
// to standard error; write errors are ignored. From a signal handler, where the report is the
// process's last, the lock is taken only when it is free and is kept, and the backtrace is left
// out.
void write_failure_report(std::string_view message, const SourceLocation& location,
                          ReportContext context = ReportContext::Thread) noexcept;

} // namespace varnek
