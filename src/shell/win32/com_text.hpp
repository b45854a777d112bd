#pragma once

// Texts that cross the COM boundary: strings from the COM allocator, and result codes in errors.

#include "platform/os/win32_text.hpp"

#include <cstdio>
#include <objbase.h>
#include <string>

namespace varnek::win32 {

// A text handed to us from the COM allocator (the runtime, the shell), freed with it.
struct CoText {
    LPWSTR text = nullptr;
    CoText() = default;
    CoText(const CoText&) = delete;
    CoText& operator=(const CoText&) = delete;
    ~CoText() { CoTaskMemFree(text); }
    std::string utf8() const { return text == nullptr ? std::string() : narrow(text); }
};

inline std::string hresult_text(HRESULT result) {
    char text[32];
    std::snprintf(text, sizeof text, "HRESULT 0x%08lX", static_cast<unsigned long>(result));
    return text;
}

} // namespace varnek::win32
