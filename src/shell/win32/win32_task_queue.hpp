#pragma once

// Tasks posted from any thread, run on the loop thread from a message-only window: one wake-up
// message for each batch. Tasks delayed on the loop thread run from that window's timers.

#include "platform/base/result.hpp"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <windows.h>

namespace varnek::win32 {

class TaskQueue {
public:
    // Runs one task; false stops the batch (the loop is ending).
    using Runner = std::function<bool(std::function<void()>&)>;

    TaskQueue() = default;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;
    ~TaskQueue() { destroy(); }

    // Makes the message window on the calling thread, the loop thread, and takes tasks from now.
    Status<std::string> open(Runner runner);
    // From any thread; false once the queue no longer takes tasks.
    bool post(std::function<void()> task);
    // On the loop thread: runs the task there after `delay`. The id cancels it; 0 when it cannot
    // be set.
    UINT_PTR post_after(std::chrono::milliseconds delay, std::function<void()> task);
    // Drops a delayed task that has not run; 0 and ids already run are ignored.
    void cancel(UINT_PTR timer);
    // Takes no more tasks and drops the waiting ones, delayed ones too.
    void close();
    void destroy();

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void run_waiting();
    void run_delayed(UINT_PTR timer);

    Runner runner_;
    HWND window_ = nullptr;
    std::mutex lock_;
    std::deque<std::function<void()>> waiting_;
    bool accepting_ = false;
    std::map<UINT_PTR, std::function<void()>> delayed_; // loop thread only
    UINT_PTR next_timer_ = 1;
};

} // namespace varnek::win32
