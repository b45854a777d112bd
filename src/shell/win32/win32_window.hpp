#pragma once

// A top-level window that hosts one web view: its class and style, and its size and position in
// physical pixels from the WindowSpec's logical ones, at the DPI of the monitor it is on.

#include "platform/base/result.hpp"
#include "platform/os/system_error.hpp"
#include "src/shell/backend.hpp"
#include "src/shell/hang_watch.hpp"
#include "src/shell/recovery_budget.hpp"
#include "src/shell/win32/com_ptr.hpp"
#include "src/shell/win32/webview2_abi.hpp"

#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace varnek::win32 {

struct WindowLimits {
    std::optional<double> min_width, min_height, max_width, max_height;
};

// The web view's own settings, from the window's configuration.
struct WebViewSettings {
    bool zoom_hotkeys_enabled = false;
    bool devtools = false;
    bool javascript_disabled = false;
};

struct HostedWindow {
    BackendWindowId id = 0;
    HWND window = nullptr;
    HICON icon = nullptr;
    DWORD style = 0;
    WindowLimits limits;
    bool minimized = false;
    bool destroyed = false;     // the window is gone; a web view being made for it is dropped
    bool rebuilding = false;    // a new web view is on its way; what it is to show is kept for it
    UINT_PTR rebuild_timer = 0; // the next attempt at it, after a pause; 0 when none waits
    ComPtr<webview2::ICoreWebView2Controller> controller;
    ComPtr<webview2::ICoreWebView2> web_view;
    // What a web view made anew, after its browser process ended, is given again.
    std::wstring data_folder;
    WebViewSettings settings;
    std::vector<std::wstring> scripts;
    // The web view's source as it last reported it, or the last address it was asked to show.
    std::wstring address;
    webview2::ICoreWebView2Environment* environment = nullptr; // its environment, compared only
    RecoveryBudget recoveries; // of ended processes, browser or renderer
    HangWatch hang;            // of the renderer's unresponsive reports
};

// Registers the class of the hosted windows, whose messages go to `procedure`.
bool register_window_class(WNDPROC procedure);

// Creates the window (not yet shown, nor placed) for `window`, which its procedure gets on
// WM_NCCREATE as the creation parameter. The error is the system's reason when it cannot be made.
Status<SystemError> create_native_window(const WindowSpec& spec, HostedWindow& window);

// Sizes and places the window as its WindowSpec asks, and sets its icon.
void place_window(const WindowSpec& spec, HostedWindow& window);

// Destroys the window's icon, once the window no longer shows it.
void destroy_icon(HostedWindow& window);

// WM_GETMINMAXINFO: only the limits that are set replace the system's own.
void apply_limits(const HostedWindow& window, MINMAXINFO& info);

// WM_DPICHANGED: takes the size and position that the system suggests for the new DPI.
void follow_dpi_change(const HostedWindow& window, const RECT& suggested);

} // namespace varnek::win32
