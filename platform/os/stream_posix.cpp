#include "platform/os/stream.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace varnek {

void prepare_standard_streams() noexcept {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free number, which is this one.
            (void)::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
    // A standard error whose reader has gone must fail the write, not end the process.
    (void)::signal(SIGPIPE, SIG_IGN);
}

Status<SystemError> write_stderr_text(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EBADF)
                return Unit{}; // no standard error: the text goes nowhere
            return Err{last_system_error()};
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return Unit{};
}

void write_stderr_raw(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void exit_process(int status) {
    std::exit(status);
}

void fail_fast() noexcept {
    std::abort();
}

} // namespace varnek
