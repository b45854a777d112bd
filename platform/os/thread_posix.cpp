/*
 * Implements the thread API with pthreads. spawn_raw_thread puts the name and body in a heap
 * ThreadStart owned by the Handle and passes its address to run_thread. run_thread names the
 * thread, runs the body and turns a FatalUnwind into the failed flag. The ThreadStart must outlive
 * the thread, so the destructor and move assignment join first, and join reads the flag only after
 * pthread_join.
 */
#include "platform/os/thread.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace varnek {

namespace {

// Per thread; thread_named tells a thread that was never named apart from one named with any text.
thread_local std::string thread_name;
thread_local bool thread_named = false;

struct ThreadStart {
    std::string name;
    std::function<void()> body;
    // Written by the thread before it ends, read after the join.
    bool failed = false;
};

void* run_thread(void* argument) {
    auto* start = static_cast<ThreadStart*>(argument);
    if (!start->name.empty()) {
        set_current_thread_name(start->name);
        // The kernel keeps 15 bytes of a thread's name; the full one lives in thread_name.
        const std::string short_name = start->name.substr(0, 15);
        ::pthread_setname_np(::pthread_self(), short_name.c_str());
    }
    try {
        start->body();
    } catch (const FatalUnwind&) {
        start->failed = true; // the report has been written by the failing code
    }
    return nullptr;
}

// At least PTHREAD_STACK_MIN, rounded up to whole pages. Example with 4096-byte pages and a
// request of 65537 above the minimum: (65537 + 4095) / 4096 * 4096 = 69632.
std::size_t usable_stack_size(std::size_t requested) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = std::max<std::size_t>(requested, PTHREAD_STACK_MIN);
    return (size + page - 1) / page * page;
}

} // namespace

void sleep_for(std::chrono::milliseconds duration) {
    if (duration.count() <= 0)
        return;
    timespec left{static_cast<std::time_t>(duration.count() / 1000),
                  static_cast<long>(duration.count() % 1000) * 1'000'000L};
    // nanosleep writes the unslept time into left, so a wait cut short by a signal resumes with
    // the remainder; any other error ends the wait.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::uint64_t current_thread_id() noexcept {
    return static_cast<std::uint64_t>(::gettid());
}

std::string_view current_thread_name() noexcept {
    return thread_named ? std::string_view(thread_name) : std::string_view("<unnamed>");
}

void set_current_thread_name(std::string_view name) noexcept {
    thread_name.assign(name);
    thread_named = true;
}

struct RawThread::Handle {
    pthread_t thread{};
    std::unique_ptr<ThreadStart> start;
    bool joined = false;
};

RawThread::RawThread(std::unique_ptr<Handle> handle) noexcept : handle_(std::move(handle)) {}
RawThread::RawThread(RawThread&&) noexcept = default;

RawThread& RawThread::operator=(RawThread&& other) noexcept {
    if (this != &other) {
        // Joins the owned thread before dropping its Handle, which would otherwise free the
        // ThreadStart while that thread still reads it.
        if (handle_ && !handle_->joined)
            join();
        handle_ = std::move(other.handle_);
    }
    return *this;
}

RawThread::~RawThread() {
    if (handle_ && !handle_->joined)
        join();
}

bool RawThread::join() {
    // Repeated calls wait only once. The failed flag is read after pthread_join, which makes the
    // thread's write visible. Must not be called on a moved-from RawThread, whose handle_ is null.
    if (!handle_->joined) {
        ::pthread_join(handle_->thread, nullptr);
        handle_->joined = true;
    }
    return !handle_->start->failed;
}

Result<RawThread, SystemError> spawn_raw_thread(std::string name, std::size_t stack_size,
                                                std::function<void()> body) {
    auto handle = std::make_unique<RawThread::Handle>();
    handle->start = std::make_unique<ThreadStart>(ThreadStart{std::move(name), std::move(body)});

    pthread_attr_t attributes;
    if (const int rc = ::pthread_attr_init(&attributes); rc != 0)
        return Err{system_error_from_code(rc)};
    int rc = ::pthread_attr_setstacksize(&attributes, usable_stack_size(stack_size));
    // pthread_create runs only when the stack size was accepted; the attributes are destroyed on
    // either path.
    if (rc == 0)
        rc = ::pthread_create(&handle->thread, &attributes, run_thread, handle->start.get());
    ::pthread_attr_destroy(&attributes);
    if (rc != 0)
        return Err{system_error_from_code(rc)};
    // Moving the unique_ptr keeps the ThreadStart at the address the new thread already holds.
    return RawThread(std::move(handle));
}

} // namespace varnek
