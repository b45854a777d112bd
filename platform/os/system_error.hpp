#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnek {

// Kinds of operating-system error, named once for both platforms.
enum class ErrorKind : std::uint8_t {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    WouldBlock,
    InvalidInput,
    TimedOut,
    Interrupted,
    BrokenPipe,
    OutOfMemory,
    StorageFull,
    ResourceBusy,
    Unsupported,
    Other,
    Uncategorized,
};

std::string_view error_kind_name(ErrorKind kind) noexcept;

// An error value of the operating system: its number, its kind and the system's message text.
struct SystemError {
    std::int32_t code = 0;
    ErrorKind kind = ErrorKind::Uncategorized;
    std::string message;
};

// The error of the calling thread's last failed system call (errno / GetLastError).
SystemError last_system_error();
// The error for a given number, with the system's own message text.
SystemError system_error_from_code(std::int32_t code);

// message + " (os error " + code + ")"
std::string os_error_text(const SystemError& error);
// Os { code: 13, kind: PermissionDenied, message: "Permission denied" }
std::string os_error_debug_text(const SystemError& error);
// The debug text used by fatal failure messages.
inline std::string debug_text(const SystemError& error) {
    return os_error_debug_text(error);
}

} // namespace varnek
