#include "platform/os/output_drain_posix.hpp"

#include <cerrno>
#include <memory>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>

namespace varnek {
namespace {

constexpr std::size_t read_size = 16 * 1024;

struct Drain {
    UniqueFd streams[2];
    std::optional<pid_t> reaped;
};

void read_until_ended(UniqueFd (&streams)[2]) noexcept {
    char buffer[read_size];
    pollfd watched[2];
    for (;;) {
        nfds_t count = 0;
        for (UniqueFd& stream : streams)
            if (stream)
                watched[count++] = pollfd{stream.get(), POLLIN, 0};
        if (count == 0)
            return;
        if (::poll(watched, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (watched[i].revents == 0)
                continue;
            const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
            if (got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN)))
                continue;
            // The end of the stream (or an error that ends it): every writer has closed it.
            for (UniqueFd& stream : streams)
                if (stream.get() == watched[i].fd)
                    stream.reset();
        }
    }
}

void* run_drain(void* argument) {
    const std::unique_ptr<Drain> drain(static_cast<Drain*>(argument));
    read_until_ended(drain->streams);
    if (drain->reaped && !drain->streams[0] && !drain->streams[1]) {
        // Only this child: any other child of the process belongs to someone else's wait.
        int status = 0;
        while (::waitpid(*drain->reaped, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return nullptr;
}

} // namespace

bool start_output_drain(UniqueFd output, UniqueFd error, std::optional<pid_t> reaped) noexcept {
    std::unique_ptr<Drain> drain(new (std::nothrow) Drain{});
    if (!drain)
        return false;
    drain->streams[0] = std::move(output);
    drain->streams[1] = std::move(error);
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
