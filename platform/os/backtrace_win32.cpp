// The calling thread's stack as module-relative addresses (the executable carries no symbols
// that the system could read).

#include "platform/os/backtrace.hpp"
#include "platform/os/stream.hpp"

#include <cstdio>
#include <windows.h>

namespace varnek {
namespace {

constexpr DWORD MAX_FRAMES = 62; // the most that CaptureStackBackTrace takes

// The module that holds the address; null when none does.
HMODULE module_of(void* address) noexcept {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return nullptr;
    return module;
}

// The module's file name in UTF-8, without its folder; empty for a null module.
void module_name(HMODULE module, char* name, int capacity) noexcept {
    name[0] = '\0';
    if (module == nullptr)
        return;
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return;
    DWORD start = length;
    while (start > 0 && path[start - 1] != L'\\' && path[start - 1] != L'/')
        --start;
    const int written =
        WideCharToMultiByte(CP_UTF8, 0, path + start, static_cast<int>(length - start), name,
                            capacity - 1, nullptr, nullptr);
    name[written > 0 ? written : 0] = '\0';
}

} // namespace

void write_backtrace(BacktraceStyle style) noexcept {
    void* frames[MAX_FRAMES];
    // This function's own frame is left out.
    const USHORT count = CaptureStackBackTrace(1, MAX_FRAMES, frames, nullptr);
    write_stderr_raw("stack backtrace:\n");
    for (USHORT i = 0; i < count; ++i) {
        const HMODULE module = module_of(frames[i]);
        char name[MAX_PATH * 3];
        module_name(module, name, static_cast<int>(sizeof name));
        const auto offset =
            reinterpret_cast<std::uintptr_t>(frames[i]) - reinterpret_cast<std::uintptr_t>(module);
        char line[MAX_PATH * 3 + 64];
        if (style == BacktraceStyle::Full)
            std::snprintf(line, sizeof line, "%4u: %s+0x%llx [%p]\n", unsigned(i),
                          name[0] != '\0' ? name : "<unknown>",
                          static_cast<unsigned long long>(offset), frames[i]);
        else
            std::snprintf(line, sizeof line, "%4u: %s+0x%llx\n", unsigned(i),
                          name[0] != '\0' ? name : "<unknown>",
                          static_cast<unsigned long long>(offset));
        write_stderr_raw(line);
    }
}

} // namespace varnek
