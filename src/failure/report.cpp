#include "src/failure/report.hpp"

#include "platform/os/backtrace.hpp"
#include "platform/os/stream.hpp"
#include "platform/os/thread.hpp"

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace varnek {

namespace {

std::mutex report_lock;
std::atomic<bool> first_report{true};

std::optional<BacktraceStyle> read_backtrace_setting() noexcept {
    const char* value = std::getenv(BACKTRACE_SETTING_VARIABLE.data());
    if (value == nullptr || std::string_view(value) == "0")
        return std::nullopt;
    return std::string_view(value) == "full" ? BacktraceStyle::Full : BacktraceStyle::Short;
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

void write_failure_report(std::string_view message, const SourceLocation& location) noexcept {
    const std::lock_guard lock(report_lock);
    static const std::optional<BacktraceStyle> backtrace = read_backtrace_setting();

    const Decimal thread_id(current_thread_id());
    const Decimal line(location.line);
    const Decimal column(location.column);
    write_pieces({"\nthread '", current_thread_name(), "' (", thread_id.text(), ") panicked at ",
                  location.file, ":", line.text(), ":", column.text(), ":\n", message, "\n"});

    if (backtrace) {
        write_backtrace(*backtrace);
        if (*backtrace == BacktraceStyle::Short)
            write_stderr_raw(
                "note: the failure path's own frames and the start-up frames are left out; "
                "VARNEK_BACKTRACE=full shows every frame\n");
    } else if (first_report.exchange(false)) {
        write_pieces({BACKTRACE_HINT_TEXT, "\n"});
    }
}

} // namespace varnek
