#include "platform/os/output_drain_win32.hpp"

namespace varnek {
namespace {

constexpr SIZE_T drain_stack_reserve = 64 * 1024;
constexpr DWORD read_size = 16 * 1024;

DWORD WINAPI run_drain(void* argument) {
    const HANDLE pipe = static_cast<HANDLE>(argument);
    char buffer[read_size];
    DWORD got = 0;
    // Ends with ERROR_BROKEN_PIPE once every writer has closed its end.
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr)) {
    }
    CloseHandle(pipe);
    return 0;
}

} // namespace

bool start_output_drain(HANDLE pipe) noexcept {
    if (pipe == nullptr)
        return true;
    const HANDLE thread = CreateThread(nullptr, drain_stack_reserve, run_drain, pipe,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        CloseHandle(pipe);
        return false;
    }
    CloseHandle(thread); // the thread runs on; nothing waits for it
    return true;
}

} // namespace varnek
