#include "src/shell/win32/win32_task_queue.hpp"

namespace varnek::win32 {
namespace {

constexpr wchar_t TASK_CLASS[] = L"UmbralTasks";
constexpr UINT RUN_TASKS = WM_APP + 1;

} // namespace

LRESULT CALLBACK TaskQueue::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == RUN_TASKS) {
        if (auto* queue = reinterpret_cast<TaskQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            queue->run_waiting();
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
    window_ = CreateWindowExW(0, TASK_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                              nullptr);
    if (window_ == nullptr)
        return Err{std::string("cannot create the message window")};
    runner_ = std::move(runner);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    std::lock_guard lock(lock_);
    accepting_ = true;
    return Unit{};
}

bool TaskQueue::post(std::function<void()> task) {
    std::lock_guard lock(lock_);
    if (!accepting_)
        return false;
    waiting_.push_back(std::move(task));
    // One wake-up for a batch: the first task of an empty queue posts it.
    if (waiting_.size() == 1)
        PostMessageW(window_, RUN_TASKS, 0, 0);
    return true;
}

void TaskQueue::close() {
    std::lock_guard lock(lock_);
    accepting_ = false;
    waiting_.clear();
}

void TaskQueue::destroy() {
    close();
    if (window_ != nullptr)
        DestroyWindow(std::exchange(window_, nullptr));
}

void TaskQueue::run_waiting() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(lock_);
            if (waiting_.empty())
                return;
            task = std::move(waiting_.front());
            waiting_.pop_front();
        }
        if (!runner_(task))
            return;
    }
}

} // namespace varnek::win32
