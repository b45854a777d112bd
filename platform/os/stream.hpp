#pragma once

#include "platform/base/result.hpp"
#include "platform/os/system_error.hpp"

#include <string_view>

namespace varnek {

// First step of the entry: a standard stream the process was started without is given the null
// device, so no file opened later can take its place, and a write to a pipe whose reader has gone
// fails with an error instead of ending the process (a no-op where neither can happen).
void prepare_standard_streams() noexcept;

// Writes the text to standard error in one call. A missing standard error succeeds silently;
// a console whose code page is not UTF-8 gets the text through its wide-character interface.
Status<SystemError> write_stderr_text(std::string_view text);

// Unbuffered write straight to the standard error stream for the failure path: never allocates,
// ignores every error, and takes a missing stream silently.
void write_stderr_raw(std::string_view bytes) noexcept;

// Ends the process with the status after the runtime's ordinary clean-up.
[[noreturn]] void exit_process(int status);
// Ends the process at once through the fail-fast request (abort() on POSIX, code 7 on Windows).
[[noreturn]] void fail_fast() noexcept;

} // namespace varnek
