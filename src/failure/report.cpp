#include "src/failure/report.hpp"

#include "platform/os/backtrace.hpp"
#include "platform/os/stream.hpp"
#include "platform/os/thread.hpp"

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace varnek {

namespace {

// The report lock: an atomic flag, not a mutex, since a report written from a signal handler
// tries it too, and a lock-free atomic is what such a handler may use.
class ReportLock {
public:
    void lock() noexcept {
        while (held_.test_and_set(std::memory_order_acquire))
            held_.wait(true, std::memory_order_relaxed);
    }
    bool try_lock() noexcept { return !held_.test_and_set(std::memory_order_acquire); }
    void unlock() noexcept {
        held_.clear(std::memory_order_release);
        held_.notify_all();
    }

private:
    std::atomic_flag held_;
};

ReportLock report_lock;
std::atomic<bool> first_report{true};

// The backtrace setting, read at the first report and kept: an atomic rather than a function's
// static, whose first initialisation takes a lock of its own.
enum class BacktraceSetting : std::uint8_t { Unread, Off, Short, Full };
std::atomic<BacktraceSetting> backtrace_setting{BacktraceSetting::Unread};

std::optional<BacktraceStyle> read_backtrace_setting() noexcept {
    BacktraceSetting setting = backtrace_setting.load(std::memory_order_relaxed);
    if (setting == BacktraceSetting::Unread) {
        const char* value = std::getenv(BACKTRACE_SETTING_VARIABLE.data());
        setting = value == nullptr || std::string_view(value) == "0" ? BacktraceSetting::Off
                  : std::string_view(value) == "full"                ? BacktraceSetting::Full
                                                                     : BacktraceSetting::Short;
        backtrace_setting.store(setting, std::memory_order_relaxed);
    }
    switch (setting) {
    case BacktraceSetting::Short:
        return BacktraceStyle::Short;
    case BacktraceSetting::Full:
        return BacktraceStyle::Full;
    default:
        return std::nullopt;
    }
}

// A decimal number in a small buffer of its own.
class Decimal {
public:
    explicit Decimal(std::uint64_t value) noexcept {
        end_ = std::to_chars(digits_.data(), digits_.data() + digits_.size(), value).ptr;
    }
    std::string_view text() const noexcept {
        return {digits_.data(), static_cast<std::size_t>(end_ - digits_.data())};
    }

private:
    std::array<char, 20> digits_{};
    char* end_ = nullptr;
};

void write_pieces(std::initializer_list<std::string_view> pieces) noexcept {
    std::size_t total = 0;
    for (auto piece : pieces)
        total += piece.size();
    if (total > REPORT_BUFFER_SIZE) {
        for (auto piece : pieces)
            write_stderr_raw(piece);
        return;
    }
    std::array<char, REPORT_BUFFER_SIZE> buffer;
    std::size_t at = 0;
    for (auto piece : pieces) {
        std::memcpy(buffer.data() + at, piece.data(), piece.size());
        at += piece.size();
    }
    write_stderr_raw(std::string_view(buffer.data(), at));
}

} // namespace

void write_failure_report(std::string_view message, const SourceLocation& location,
                          ReportContext context) noexcept {
    // From a signal handler the lock is taken only when it is free, and kept: the code that the
    // handler interrupted may hold it, and the report is the process's last (fail_and_exit).
    const bool from_thread = context == ReportContext::Thread;
    if (from_thread)
        report_lock.lock();
    else
        (void)report_lock.try_lock();
    const std::optional<BacktraceStyle> backtrace = read_backtrace_setting();

    const Decimal thread_id(current_thread_id());
    const Decimal line(location.line);
    const Decimal column(location.column);
    write_pieces({"\nthread '", current_thread_name(), "' (", thread_id.text(), ") panicked at ",
                  location.file, ":", line.text(), ":", column.text(), ":\n", message, "\n"});

    if (backtrace && !from_thread) {
        write_stderr_raw("note: a report written from a signal handler has no backtrace\n");
    } else if (backtrace) {
        write_backtrace(*backtrace);
        if (*backtrace == BacktraceStyle::Short)
            write_stderr_raw(
                "note: the failure path's own frames and the start-up frames are left out; "
                "VARNEK_BACKTRACE=full shows every frame\n");
    } else if (first_report.exchange(false)) {
        write_pieces({BACKTRACE_HINT_TEXT, "\n"});
    }
    if (from_thread)
        report_lock.unlock();
}

} // namespace varnek
