/*
 * Writes the launcher's text to standard error and turns a reported write error into a fatal
 * failure of the writer.
 */
#include "src/launcher/stderr_writer.hpp"

#include "platform/os/stream.hpp"

#include <string>

namespace varnek {

void write_stderr(std::string_view text) {
    auto written = write_stderr_text(text);
    if (written)
        return;
    const std::string message = "failed printing to stderr: " + os_error_text(written.error());
    fail_with_message(message, STDERR_WRITER_SOURCE_LOCATION);
}

void write_log_line(std::string_view line) {
    write_log_line(line, {});
}

void write_log_line(std::string_view prefix, std::string_view value) {
    std::string text;
    text.reserve(prefix.size() + value.size() + 1);
    // Prefix, value and line feed share one buffer, so the line is a single write.
    text.append(prefix).append(value) += '\n';
    write_stderr(text);
}

} // namespace varnek
