#pragma once

// Tasks posted from any thread, run on the loop thread from a message-only window: one wake-up
// message for each batch.

#include "platform/base/result.hpp"

#include <deque>
#include <functional>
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
    // Takes no more tasks and drops the waiting ones.
    void close();
    void destroy();

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void run_waiting();

    Runner runner_;
    HWND window_ = nullptr;
    std::mutex lock_;
    std::deque<std::function<void()>> waiting_;
    bool accepting_ = false;
};

} // namespace varnek::win32
