#pragma once

// An exception of the shared code inside a callback of the system's event loop must never cross
// the system's frames: the backend keeps it, stops its loop, and rethrows it once run() is back
// on its own side of the loop.

#include <exception>
#include <utility>

namespace varnek {

class LoopFailure {
public:
    // Runs the event unless a failure is already kept; an exception is kept and stops the loop.
    template <class Event, class StopLoop>
    void guard(Event&& event, StopLoop&& stop_loop) noexcept {
        if (failure_)
            return;
        try {
            event();
        } catch (...) {
            failure_ = std::current_exception();
            stop_loop();
        }
    }

    bool failed() const noexcept { return static_cast<bool>(failure_); }

    // After the loop: the kept exception, if any, is thrown again.
    void rethrow_if_failed() {
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    std::exception_ptr failure_;
};

} // namespace varnek
