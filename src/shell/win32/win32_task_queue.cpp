/*
 * Tasks posted from any thread go into a deque guarded by `lock_`, and the move from empty to one
 * task posts a single RUN_TASKS message to a message-only window. `procedure` finds the queue
 * through the window's GWLP_USERDATA and drains the deque on the thread that created the window.
 * Delayed tasks live in `delayed_` keyed by their timer id, and WM_TIMER brings that id back in
 * wparam so the task runs once. `open` has to come before any `post`, and `destroy` closes first
 * and then destroys the window.
 */
#include "src/shell/win32/win32_task_queue.hpp"

#include <utility>

namespace varnek::win32 {
namespace {

constexpr wchar_t TASK_CLASS[] = L"UmbralTasks";
constexpr UINT RUN_TASKS = WM_APP + 1;

} // namespace

// A message that arrives before `open` has stored the pointer finds no queue and is simply
// answered with 0.
LRESULT CALLBACK TaskQueue::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == RUN_TASKS) {
        if (auto* queue = reinterpret_cast<TaskQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            queue->run_waiting();
        return 0;
    }
    if (message == WM_TIMER) {
        if (auto* queue = reinterpret_cast<TaskQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            queue->run_delayed(wparam);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

Status<std::string> TaskQueue::open(Runner runner) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW tasks{};
    tasks.cbSize = sizeof tasks;
    tasks.lpfnWndProc = procedure;
    tasks.hInstance = instance;
    tasks.lpszClassName = TASK_CLASS;
    if (RegisterClassExW(&tasks) == 0)
        return Err{std::string("cannot register the window classes")};
    // With HWND_MESSAGE as parent the window is message-only: it never shows, and its posted
    // messages and timers are dispatched on this thread.
    window_ = CreateWindowExW(0, TASK_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                              nullptr);
    if (window_ == nullptr)
        return Err{std::string("cannot create the message window")};
    runner_ = std::move(runner);
    // The pointer is stored before `accepting_` is set, so no RUN_TASKS can be posted while the
    // window cannot yet find the queue.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    std::lock_guard lock(lock_);
    accepting_ = true;
    return Unit{};
}

bool TaskQueue::post(std::function<void()> task) {
    std::lock_guard lock(lock_);
    if (!accepting_)
        return false;
    // `run_waiting` pops until the deque is empty, so tasks added while a batch runs join it:
    // three posts before the loop wakes post one message and run all three.
    waiting_.push_back(std::move(task));
    // One wake-up for a batch: the first task of an empty queue posts it.
    if (waiting_.size() == 1)
        PostMessageW(window_, RUN_TASKS, 0, 0);
    return true;
}

UINT_PTR TaskQueue::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
    {
        std::lock_guard lock(lock_);
        // The lock only guards `accepting_`, while `delayed_` and `next_timer_` are touched on the
        // loop thread alone.
        if (window_ == nullptr || !accepting_)
            return 0;
    }
    // Ids start at 1, so 0 stays free to mean failure for the caller.
    const UINT_PTR timer = next_timer_++;
    if (SetTimer(window_, timer, static_cast<UINT>(delay.count()), nullptr) == 0)
        return 0;
    delayed_.emplace(timer, std::move(task));
    return timer;
}

void TaskQueue::cancel(UINT_PTR timer) {
    // Only an id that is still pending kills a timer, which is why 0 and ids already run do
    // nothing.
    if (delayed_.erase(timer) != 0)
        KillTimer(window_, timer);
}

void TaskQueue::close() {
    for (const auto& [timer, task] : std::exchange(delayed_, {}))
        KillTimer(window_, timer);
    std::lock_guard lock(lock_);
    accepting_ = false;
    waiting_.clear();
}

void TaskQueue::destroy() {
    close();
    if (window_ != nullptr)
        DestroyWindow(std::exchange(window_, nullptr));
}

void TaskQueue::run_delayed(UINT_PTR timer) {
    // The task runs once, because the timer would fire again if it were left alive.
    KillTimer(window_, timer); // a timer repeats until killed
    const auto found = delayed_.find(timer);
    if (found == delayed_.end())
        return;
    // The entry is erased before the task runs, so a task that cancels its own id finds nothing to
    // erase.
    std::function<void()> task = std::move(found->second);
    delayed_.erase(found);
    runner_(task);
}

void TaskQueue::run_waiting() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(lock_);
            if (waiting_.empty())
                return;
            // The task runs outside the lock, so it can post again, and other threads can post,
            // without waiting on the batch.
            task = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // The tasks after this one stay in the deque.
        if (!runner_(task))
            return;
    }
}

} // namespace varnek::win32
