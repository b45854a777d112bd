// Threads with a chosen stack reserve, through CreateThread.

#include "platform/os/thread.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>
#include <windows.h>

namespace varnek {
namespace {

// Longer names are cut; the stored name never allocates, so the failure path can read it.
constexpr std::size_t NAME_CAPACITY = 128;

thread_local char thread_name[NAME_CAPACITY] = "<unnamed>";

struct ThreadStart {
    std::string name;
    std::function<void()> body;
    bool completed = false;
};

DWORD WINAPI thread_main(void* argument) {
    auto& start = *static_cast<ThreadStart*>(argument);
    if (!start.name.empty()) // a thread started without a name keeps "<unnamed>"
        set_current_thread_name(start.name);
    try {
        start.body();
        start.completed = true;
    } catch (const FatalUnwind&) {
        // The report is written; the failure is the thread's result.
    }
    start.body = nullptr; // what the body captured is released on its own thread
    return 0;
}

} // namespace

struct RawThread::Handle {
    HANDLE thread = nullptr;
    std::unique_ptr<ThreadStart> start; // read by the thread until it ends

    bool join() {
        if (thread == nullptr)
            return false;
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(std::exchange(thread, nullptr));
        return start->completed;
    }
};

RawThread::RawThread(std::unique_ptr<Handle> handle) noexcept : handle_(std::move(handle)) {}
RawThread::RawThread(RawThread&&) noexcept = default;
RawThread& RawThread::operator=(RawThread&& other) noexcept {
    if (this != &other) {
        if (handle_)
            handle_->join();
        handle_ = std::move(other.handle_);
    }
    return *this;
}
RawThread::~RawThread() {
    if (handle_)
        handle_->join();
}

bool RawThread::join() {
    return handle_ && handle_->join();
}

Result<RawThread, SystemError> spawn_raw_thread(std::string name, std::size_t stack_size,
                                                std::function<void()> body) {
    auto handle = std::make_unique<RawThread::Handle>();
    handle->start = std::make_unique<ThreadStart>(std::move(name), std::move(body));
    handle->thread = CreateThread(nullptr, stack_size, &thread_main, handle->start.get(),
                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle->thread == nullptr)
        return Err{last_system_error()};
    return RawThread(std::move(handle));
}

void sleep_for(std::chrono::milliseconds duration) {
    // Sleep may wake a tick early; the deadline makes the wait at least as long as asked.
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); now < deadline;
         now = std::chrono::steady_clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        Sleep(static_cast<DWORD>(std::min<long long>(left, 0x7FFFFFFF)));
    }
}

std::uint64_t current_thread_id() noexcept {
    return GetCurrentThreadId();
}

std::string_view current_thread_name() noexcept {
    return thread_name;
}

void set_current_thread_name(std::string_view name) noexcept {
    const std::size_t length = std::min(name.size(), NAME_CAPACITY - 1);
    std::memcpy(thread_name, name.data(), length);
    thread_name[length] = '\0';
}

} // namespace varnek
