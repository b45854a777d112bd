#pragma once

// The thread's message loop, run from inside a call that has to wait for a completion handler.

#include <windows.h>

namespace varnek::win32 {

// Dispatches messages until done() holds; false when the loop was asked to quit meanwhile (the
// quit is posted again for the outer loop).
template <class Done>
bool pump_until(Done done) {
    MSG message;
    while (!done()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (got < 0)
            return false;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

} // namespace varnek::win32
