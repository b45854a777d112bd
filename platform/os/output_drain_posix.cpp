#include "platform/os/output_drain_posix.hpp"

#include "platform/os/child_exit_posix.hpp"

#include <cerrno>
#include <memory>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace varnek {
namespace {

constexpr std::size_t read_size = 16 * 1024;

// The two pipes, then the child's pidfd, which becomes readable once the child has ended.
constexpr std::size_t exit_slot = 2;

struct Drain {
    UniqueFd watched[3];
    std::optional<pid_t> reaped;
};

// Reads and discards until every watched descriptor has ended, collecting the child as soon as
// its pidfd reports the exit. False when polling failed and the rest was given up.
bool discard_until_ended(Drain& drain) noexcept {
    char buffer[read_size];
    pollfd polled[3];
    std::size_t slots[3];
    for (;;) {
        nfds_t count = 0;
        for (std::size_t slot = 0; slot < 3; ++slot)
            if (drain.watched[slot]) {
                slots[count] = slot;
                polled[count++] = pollfd{drain.watched[slot].get(), POLLIN, 0};
            }
        if (count == 0)
            return true;
        if (::poll(polled, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (polled[i].revents == 0)
                continue;
            UniqueFd& watched = drain.watched[slots[i]];
            if (slots[i] == exit_slot) {
                // Ended: collected now, whoever still holds the pipes.
                collect_child(watched, *drain.reaped);
                watched.reset();
                continue;
            }
            const ssize_t got = ::read(watched.get(), buffer, sizeof buffer);
            if (got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN)))
                continue;
            // The end of the stream (or an error that ends it): every writer has closed it.
            watched.reset();
        }
    }
}

void* run_drain(void* argument) {
    const std::unique_ptr<Drain> drain(static_cast<Drain*>(argument));
    if (drain->reaped)
        drain->watched[exit_slot] = open_exit_watch(*drain->reaped);
    const bool watched_exit = static_cast<bool>(drain->watched[exit_slot]);
    // Without a pidfd the exit can only be waited for once both pipes have ended.
    if (discard_until_ended(*drain) && drain->reaped && !watched_exit)
        collect_child(UniqueFd(), *drain->reaped);
    return nullptr;
}

} // namespace

bool start_output_drain(UniqueFd output, UniqueFd error, std::optional<pid_t> reaped) noexcept {
    std::unique_ptr<Drain> drain(new (std::nothrow) Drain{});
    if (!drain)
        return false;
    drain->watched[0] = std::move(output);
    drain->watched[1] = std::move(error);
    drain->reaped = reaped;

    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        return false;
    int rc = ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (rc == 0)
        rc = ::pthread_create(&thread, &attributes, run_drain, drain.get());
    ::pthread_attr_destroy(&attributes);
    if (rc != 0)
        return false;
    (void)drain.release(); // the thread owns it now
    return true;
}

} // namespace varnek
