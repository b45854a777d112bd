#include "platform/os/backtrace.hpp"
#include "platform/os/stream.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <string_view>

namespace varnek {

namespace {

constexpr int max_frames = 128;

// A frame's function name, demangled when possible; the caller frees `owned`. Every address that
// backtrace() gives is a return address, the first one too (into write_backtrace, past its call
// of backtrace): the function is the one that holds the byte before it, since a call that never
// returns may be its function's last instruction, and its return address the next function's
// first byte.
std::string_view frame_name(void* frame, char*& owned, Dl_info& info) noexcept {
    owned = nullptr;
    const void* address = static_cast<const char*>(frame) - 1;
    if (::dladdr(address, &info) == 0 || info.dli_sname == nullptr)
        return {};
    int status = 0;
    owned = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    return status == 0 && owned != nullptr ? std::string_view(owned)
                                           : std::string_view(info.dli_sname);
}

bool starts_with(std::string_view text, std::string_view head) noexcept {
    return text.substr(0, head.size()) == head;
}

// Frames that belong to the failure path itself, from the capture up to the failing call.
bool is_failure_path(std::string_view name) noexcept {
    return starts_with(name, "varnek::write_backtrace") ||
           starts_with(name, "varnek::write_failure_report") ||
           starts_with(name, "void varnek::fail_with_message") ||
           starts_with(name, "varnek::fail_with_message") ||
           starts_with(name, "varnek::fail_and_exit") ||
           starts_with(name, "varnek::fail_display_lost");
}

bool is_entry(std::string_view name) noexcept {
    return name == "main" || starts_with(name, "varnek::(anonymous namespace)::run_thread");
}

} // namespace

void write_backtrace(BacktraceStyle style) noexcept {
    void* frames[max_frames];
    const int count = ::backtrace(frames, max_frames);
    write_stderr_raw("stack backtrace:\n");

    int first = 0;
    if (style == BacktraceStyle::Short) {
        // Start after the last failure-path frame.
        for (int i = 0; i < count; ++i) {
            Dl_info info{};
            char* owned = nullptr;
            if (is_failure_path(frame_name(frames[i], owned, info)))
                first = i + 1;
            std::free(owned);
        }
    }

    int shown = 0;
    for (int i = first; i < count; ++i) {
        Dl_info info{};
        char* owned = nullptr;
        const std::string_view name = frame_name(frames[i], owned, info);
        char line[64];
        std::snprintf(line, sizeof line, "%4d: ", shown++);
        write_stderr_raw(line);
        if (name.empty()) {
            std::snprintf(line, sizeof line, "%p", frames[i]);
            write_stderr_raw(line);
        } else {
            write_stderr_raw(name);
        }
        write_stderr_raw("\n");
        if (style == BacktraceStyle::Full) {
            write_stderr_raw("             at ");
            write_stderr_raw(info.dli_fname != nullptr ? info.dli_fname : "<unknown>");
            const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
            std::snprintf(
                line, sizeof line, " [%p +0x%zx]\n", frames[i],
                static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(frames[i]) - base));
            write_stderr_raw(line);
        }
        const bool entry = is_entry(name);
        std::free(owned);
        if (style == BacktraceStyle::Short && entry)
            break;
    }
}

} // namespace varnek
