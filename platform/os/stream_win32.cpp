// Standard error on Windows: a file, a pipe or a console; a windowed program often has none.

#include "platform/os/stream.hpp"
#include "platform/os/text_escape.hpp"
#include "platform/os/win32_text.hpp"

#include <algorithm>
#include <cstdlib>
#include <windows.h>

namespace varnek {
namespace {

constexpr UINT UTF8_CODE_PAGE = 65001;

// None when the process has no standard error.
HANDLE standard_error_handle() noexcept {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// A console that would show UTF-8 bytes in another code page.
bool needs_wide_console(HANDLE handle) noexcept {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) && GetConsoleOutputCP() != UTF8_CODE_PAGE;
}

bool write_failed(DWORD code) noexcept {
    SetLastError(code);
    return false;
}

bool write_bytes(HANDLE handle, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr))
            return false;
        if (written == 0)
            return write_failed(ERROR_WRITE_FAULT); // would loop for ever
        bytes.remove_prefix(written);
    }
    return true;
}

bool write_console(HANDLE handle, std::wstring_view text) noexcept {
    while (!text.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
        if (chunk < text.size() && text[chunk - 1] >= 0xD800 && text[chunk - 1] <= 0xDBFF)
            --chunk; // a surrogate pair stays in one piece
        DWORD written = 0;
        if (!WriteConsoleW(handle, text.data(), chunk, &written, nullptr))
            return false;
        if (written == 0)
            return write_failed(ERROR_WRITE_FAULT);
        text.remove_prefix(written);
    }
    return true;
}

// A stale handle is as good as none.
bool is_missing_stream_error(DWORD code) noexcept {
    return code == ERROR_INVALID_HANDLE;
}

} // namespace

// A Windows process without a stream has a null handle, which no file opened later can take.
void prepare_standard_streams() noexcept {}

Status<SystemError> write_stderr_text(std::string_view text) {
    const HANDLE handle = standard_error_handle();
    if (handle == nullptr)
        return Unit{};
    const bool written = needs_wide_console(handle) ? write_console(handle, win32::widen(text))
                                                    : write_bytes(handle, text);
    if (!written && !is_missing_stream_error(GetLastError()))
        return Err{last_system_error()};
    return Unit{};
}

void write_stderr_raw(std::string_view bytes) noexcept {
    const HANDLE handle = standard_error_handle();
    if (handle == nullptr)
        return;
    if (!needs_wide_console(handle)) {
        write_bytes(handle, bytes);
        return;
    }
    // Converted through a fixed buffer, cut only between whole characters.
    wchar_t wide[1024];
    while (!bytes.empty()) {
        std::size_t take = 0;
        while (take < bytes.size() && take < 1000) {
            std::size_t next = take;
            decode_valid_utf8_at(bytes, next);
            take = next;
        }
        const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(take),
                                               wide, static_cast<int>(std::size(wide)));
        if (length <= 0 || !write_console(handle, std::wstring_view(wide, length)))
            return;
        bytes.remove_prefix(take);
    }
}

void exit_process(int status) {
    std::exit(status);
}

void fail_fast() noexcept {
    // The fail-fast interrupt, code 7 (FAST_FAIL_FATAL_APP_EXIT): no handler, no clean-up runs.
    __asm__ volatile("int $0x29" : : "c"(7) : "memory");
    __builtin_unreachable();
}

} // namespace varnek
