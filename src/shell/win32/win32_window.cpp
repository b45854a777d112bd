/*
 * Creates the top-level windows and sizes them from a WindowSpec whose sizes are in units of 96
 * DPI, turned into pixels with the DPI of the window's monitor. `register_window_class` comes
 * first. `create_native_window` stores the style, limits, folder and settings in the HostedWindow
 * and makes a zero-sized window at the default position. `place_window` then sizes, positions and
 * gives it an icon. `apply_limits` and `follow_dpi_change` use the stored style and limits later,
 * and `destroy_icon` frees the icon.
 */
#include "src/shell/win32/win32_window.hpp"

#include "platform/os/win32_text.hpp"
#include "src/shell/win32/win32_icon.hpp"
#include "src/shell/window_placement.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

namespace varnek::win32 {
namespace {

constexpr wchar_t WINDOW_CLASS[] = L"UmbralWindow";
constexpr double BASE_DPI = 96.0;

int scaled(double logical, UINT dpi) {
    // For example, 800 logical at 144 DPI gives 800 * 144 / 96 = 1200 pixels; lround rounds halves
    // away from zero.
    return static_cast<int>(std::lround(logical * dpi / BASE_DPI));
}

// The outer size of a window whose client area has the given size.
SIZE outer_size(double width, double height, DWORD style, UINT dpi) {
    RECT rect{0, 0, scaled(width, dpi), scaled(height, dpi)};
    // This adds the frame and caption of the style at that DPI, with no menu and no extended
    // style.
    AdjustWindowRectExForDpi(&rect, style, FALSE, 0, dpi);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

DWORD window_style(const WindowSpec& spec) {
    // Without decorations a window is a popup with a sizing frame; not resizable then removes the
    // frame and the maximise box.
    DWORD style = spec.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_THICKFRAME;
    if (!spec.resizable)
        style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    return style;
}

// LONG is 32 bits on Windows, as the shared pixel types are.
PixelSize pixel_size(SIZE size) {
    return {static_cast<std::int32_t>(size.cx), static_cast<std::int32_t>(size.cy)};
}

// The outer rectangle of a centred window in the work area of its monitor.
RECT centred(const RECT& work, SIZE size, SIZE minimum) {
    // RECT edges become an origin plus width and height for the shared placement code.
    const PixelRect area{static_cast<std::int32_t>(work.left), static_cast<std::int32_t>(work.top),
                         static_cast<std::int32_t>(work.right - work.left),
                         static_cast<std::int32_t>(work.bottom - work.top)};
    const PixelRect placed = centred_placement(area, pixel_size(size), pixel_size(minimum));
    return RECT{placed.x, placed.y, placed.x + placed.width, placed.y + placed.height};
}

// The logical size is scaled by the DPI of the monitor that the window is on.
void place(const WindowSpec& spec, const HostedWindow& window) {
    // This is the DPI of the monitor the window was created on at its default position.
    const UINT dpi = GetDpiForWindow(window.window);
    const SIZE size = outer_size(spec.width, spec.height, window.style, dpi);
    if (spec.center) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window.window, MONITOR_DEFAULTTOPRIMARY), &monitor);
        // A minimum applies only along an axis that has one; 0 leaves that axis unlimited.
        const SIZE minimum =
            outer_size(spec.min_width.value_or(0), spec.min_height.value_or(0), window.style, dpi);
        const RECT placed =
            centred(monitor.rcWork, size,
                    SIZE{spec.min_width ? minimum.cx : 0, spec.min_height ? minimum.cy : 0});
        SetWindowPos(window.window, nullptr, placed.left, placed.top, placed.right - placed.left,
                     placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (spec.x && spec.y) {
        // A position is used only when both x and y are given, scaled by the same DPI as the size.
        SetWindowPos(window.window, nullptr, scaled(*spec.x, dpi), scaled(*spec.y, dpi), size.cx,
                     size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        // SWP_NOMOVE keeps the default position that creation chose.
        SetWindowPos(window.window, nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
}

} // namespace

bool register_window_class(WNDPROC procedure) {
    WNDCLASSEXW hosted{};
    hosted.cbSize = sizeof hosted;
    hosted.style = CS_HREDRAW | CS_VREDRAW;
    hosted.lpfnWndProc = procedure;
    hosted.hInstance = GetModuleHandleW(nullptr);
    hosted.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    // A system colour brush is given as the colour index plus one.
    hosted.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    hosted.lpszClassName = WINDOW_CLASS;
    return RegisterClassExW(&hosted) != 0;
}

Status<SystemError> create_native_window(const WindowSpec& spec, HostedWindow& window) {
    window.style = window_style(spec);
    window.limits = {spec.min_width, spec.min_height, spec.max_width, spec.max_height};
    window.data_folder = spec.data_directory.native();
    window.settings = {spec.zoom_hotkeys_enabled, spec.devtools, spec.javascript_disabled};
    DWORD extended = 0;
    if (spec.always_on_top)
        extended |= WS_EX_TOPMOST;
    if (spec.skip_taskbar)
        extended |= WS_EX_TOOLWINDOW;
    // The HostedWindow's address is passed as the creation parameter, where the window procedure
    // can find it during creation; the size is set later by `place_window`.
    window.window = CreateWindowExW(extended, WINDOW_CLASS, widen(spec.title).c_str(), window.style,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), &window);
    // The error is read right after the failed call, before anything else can change it.
    if (window.window == nullptr)
        return Err{last_system_error()};
    return Unit{};
}

void place_window(const WindowSpec& spec, HostedWindow& window) {
    place(spec, window);
    if (spec.icon) {
        // The one icon serves both sizes; a null icon leaves the class default, and `destroy_icon`
        // frees it after the window is done.
        window.icon = create_icon(*spec.icon);
        if (window.icon != nullptr) {
            SendMessageW(window.window, WM_SETICON, ICON_BIG,
                         reinterpret_cast<LPARAM>(window.icon));
            SendMessageW(window.window, WM_SETICON, ICON_SMALL,
                         reinterpret_cast<LPARAM>(window.icon));
        }
    }
}

void destroy_icon(HostedWindow& window) {
    if (window.icon != nullptr)
        DestroyIcon(std::exchange(window.icon, nullptr));
}

void apply_limits(const HostedWindow& window, MINMAXINFO& info) {
    const UINT dpi = GetDpiForWindow(window.window);
    const auto limit = [&](std::optional<double> width, std::optional<double> height,
                           POINT& track) {
        // The track sizes measure the whole window, hence the outer size; an axis with no limit
        // keeps the system's value.
        const SIZE outer = outer_size(width.value_or(0), height.value_or(0), window.style, dpi);
        if (width)
            track.x = outer.cx;
        if (height)
            track.y = outer.cy;
    };
    limit(window.limits.min_width, window.limits.min_height, info.ptMinTrackSize);
    limit(window.limits.max_width, window.limits.max_height, info.ptMaxTrackSize);
}

void follow_dpi_change(const HostedWindow& window, const RECT& suggested) {
    // The rectangle given is applied as is, position and size, without changing z-order or
    // activation.
    SetWindowPos(window.window, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace varnek::win32
