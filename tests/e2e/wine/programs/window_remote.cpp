// Does to the shell's window, from another process, what a user does on a desktop, for the
// tests under Wine without a window manager:
//   window_remote minimize | restore | move X Y
// Exits with 0 when done, 1 when there is no such window, 2 for a command it does not know.

#include <cwchar>
#include <string_view>
#include <windows.h>

int wmain(int count, wchar_t** arguments) {
    const HWND window = FindWindowW(L"UmbralWindow", nullptr);
    if (window == nullptr)
        return 1;
    const std::wstring_view command = count > 1 ? arguments[1] : L"";
    if (command == L"minimize") {
        ShowWindow(window, SW_MINIMIZE);
    } else if (command == L"restore") {
        ShowWindow(window, SW_RESTORE);
    } else if (command == L"move" && count == 4) {
        SetWindowPos(window, nullptr, _wtoi(arguments[2]), _wtoi(arguments[3]), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        return 2;
    }
    return 0;
}
