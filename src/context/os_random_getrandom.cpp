/*
 * Fills a buffer from the getrandom system call, looping until every byte is written and ending
 * the program on any error but an interrupt.
 */
#include "platform/os/system_error.hpp"
#include "src/context/os_random.hpp"
#include "src/failure/failure.hpp"
#include "src/failure/fatal_sites.hpp"

#include <cerrno>
#include <sys/random.h>

namespace varnek {

void fill_os_random(std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, so each call resumes after the bytes already
    // filled.
    while (filled < buffer.size()) {
        const ssize_t got = getrandom(buffer.data() + filled, buffer.size() - filled, 0);
        if (got < 0) {
            // A call cut short by a signal is simply retried.
            if (errno == EINTR)
                continue;
            fail_with_message("failed to generate random keys", last_system_error(),
                              CONTEXT_SOURCE_LOCATION);
        }
        filled += static_cast<std::size_t>(got);
    }
}

} // namespace varnek
