#pragma once

#include "platform/base/fatal_unwind.hpp"
#include "platform/base/result.hpp"
#include "platform/os/system_error.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varnek {

void sleep_for(std::chrono::milliseconds duration);

// The operating system's identifier of the calling thread (gettid / GetCurrentThreadId).
std::uint64_t current_thread_id() noexcept;
// The name given to the calling thread when it was started; "main" for the main thread,
// "<unnamed>" for a thread started without a name.
std::string_view current_thread_name() noexcept;
// Used by the start-up code (main thread) and by spawn_named_thread.
void set_current_thread_name(std::string_view name) noexcept;

// A started thread running a body that either returns normally or ends in a fatal failure.
class RawThread {
public:
    struct Handle; // defined by each platform
    explicit RawThread(std::unique_ptr<Handle> handle) noexcept;
    RawThread(RawThread&&) noexcept;
    RawThread& operator=(RawThread&&) noexcept;
    ~RawThread(); // joins when still joinable

    // Waits for the end; false when the body ended in a fatal failure.
    bool join();

private:
    std::unique_ptr<Handle> handle_;
};

// Starts body on a new thread with the given name and stack reserve. The start routine catches
// the FatalUnwind of a fatal failure and records it as the thread's result.
Result<RawThread, SystemError> spawn_raw_thread(std::string name, std::size_t stack_size,
                                                std::function<void()> body);

template <class T>
class NamedThread {
public:
    NamedThread(RawThread thread, std::shared_ptr<std::optional<T>> result)
        : thread_(std::move(thread)), result_(std::move(result)) {}

    // The body's result, or none when the body ended in a fatal failure.
    friend std::optional<T> join_thread(NamedThread&& thread) {
        if (!thread.thread_.join())
            return std::nullopt;
        return std::move(*thread.result_);
    }

private:
    RawThread thread_;
    std::shared_ptr<std::optional<T>> result_;
};

template <class Body, class T = std::invoke_result_t<Body>>
Result<NamedThread<T>, SystemError> spawn_named_thread(std::string name, std::size_t stack_size,
                                                       Body body) {
    auto result = std::make_shared<std::optional<T>>();
    auto started =
        spawn_raw_thread(std::move(name), stack_size,
                         [result, body = std::move(body)]() mutable { result->emplace(body()); });
    if (!started)
        return Err{std::move(started).error()};
    return NamedThread<T>(std::move(started).value(), std::move(result));
}

} // namespace varnek
