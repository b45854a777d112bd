#pragma once

// The launcher's writer of standard error. Each call is one write; a missing standard error takes
// the text silently; any other write failure is a fatal failure of the writer itself.

#include "src/failure/failure.hpp"

#include <string_view>

namespace varnek {

// Where the writer's own fatal failure reports itself.
inline constexpr SourceLocation STDERR_WRITER_SOURCE_LOCATION{"src\\launcher\\stderr_writer", 14,
                                                              5};

// Writes the text as it stands.
void write_stderr(std::string_view text);
// Writes the line and its line feed in one call.
void write_log_line(std::string_view line);
// Writes prefix + value and a line feed in one call.
void write_log_line(std::string_view prefix, std::string_view value);

} // namespace varnek
