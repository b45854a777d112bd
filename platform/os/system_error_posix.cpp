/*
 * Builds SystemError values from POSIX error numbers. The number is kept as it is, the kind comes
 * from a fixed switch, and the message is the system's own text.
 */
#include "platform/os/system_error.hpp"

#include <cerrno>
#include <cstring>

namespace varnek {

namespace {

// Each listed number maps to one kind; every other number, including any not named here, becomes
// Uncategorized and never Other.
ErrorKind kind_of(int code) noexcept {
    switch (code) {
    case ENOENT:
        return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
        return ErrorKind::PermissionDenied;
    case EEXIST:
        return ErrorKind::AlreadyExists;
    case EAGAIN:
        return ErrorKind::WouldBlock;
    case EINVAL:
        return ErrorKind::InvalidInput;
    case ETIMEDOUT:
        return ErrorKind::TimedOut;
    case EINTR:
        return ErrorKind::Interrupted;
    case EPIPE:
        return ErrorKind::BrokenPipe;
    case ENOMEM:
        return ErrorKind::OutOfMemory;
    case ENOSPC:
        return ErrorKind::StorageFull;
    case EBUSY:
        return ErrorKind::ResourceBusy;
    case ENOSYS:
    case EOPNOTSUPP:
        return ErrorKind::Unsupported;
    default:
        return ErrorKind::Uncategorized;
    }
}

} // namespace

// errno is read at once, before any other call can change it.
SystemError last_system_error() {
    return system_error_from_code(errno);
}

SystemError system_error_from_code(std::int32_t code) {
    char buffer[256];
    // The GNU form returns the text, which may or may not live in the buffer.
    const char* message = ::strerror_r(code, buffer, sizeof buffer);
    // The message is copied into the string here, before the local buffer it may point into goes
    // out of scope.
    return SystemError{code, kind_of(code), message};
}

} // namespace varnek
