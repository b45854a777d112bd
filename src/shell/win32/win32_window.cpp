#include "src/shell/win32/win32_window.hpp"

#include "platform/os/win32_text.hpp"
#include "src/shell/win32/win32_icon.hpp"

#include <cmath>

namespace varnek::win32 {
namespace {

constexpr wchar_t WINDOW_CLASS[] = L"UmbralWindow";
constexpr double BASE_DPI = 96.0;

int scaled(double logical, UINT dpi) {
    return static_cast<int>(std::lround(logical * dpi / BASE_DPI));
}

// The outer size of a window whose client area has the given size.
SIZE outer_size(double width, double height, DWORD style, UINT dpi) {
    RECT rect{0, 0, scaled(width, dpi), scaled(height, dpi)};
    AdjustWindowRectExForDpi(&rect, style, FALSE, 0, dpi);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

DWORD window_style(const WindowSpec& spec) {
    DWORD style = spec.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_THICKFRAME;
    if (!spec.resizable)
        style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    return style;
}

// The logical size is scaled by the DPI of the monitor that the window is on.
void place(const WindowSpec& spec, const HostedWindow& window) {
    const UINT dpi = GetDpiForWindow(window.window);
    const SIZE size = outer_size(spec.width, spec.height, window.style, dpi);
    int x = 0, y = 0;
    UINT position_flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (spec.center) {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0); // the primary monitor's
        x = work.left + (work.right - work.left - size.cx) / 2;
        y = work.top + (work.bottom - work.top - size.cy) / 2;
    } else if (spec.x && spec.y) {
        x = scaled(*spec.x, dpi);
        y = scaled(*spec.y, dpi);
    } else {
        position_flags |= SWP_NOMOVE;
    }
    SetWindowPos(window.window, nullptr, x, y, size.cx, size.cy, position_flags);
}

} // namespace

bool register_window_class(WNDPROC procedure) {
    WNDCLASSEXW hosted{};
    hosted.cbSize = sizeof hosted;
    hosted.style = CS_HREDRAW | CS_VREDRAW;
    hosted.lpfnWndProc = procedure;
    hosted.hInstance = GetModuleHandleW(nullptr);
    hosted.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    hosted.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    hosted.lpszClassName = WINDOW_CLASS;
    return RegisterClassExW(&hosted) != 0;
}

bool create_native_window(const WindowSpec& spec, HostedWindow& window) {
    window.style = window_style(spec);
    window.limits = {spec.min_width, spec.min_height, spec.max_width, spec.max_height};
    DWORD extended = 0;
    if (spec.always_on_top)
        extended |= WS_EX_TOPMOST;
    if (spec.skip_taskbar)
        extended |= WS_EX_TOOLWINDOW;
    window.window = CreateWindowExW(extended, WINDOW_CLASS, widen(spec.title).c_str(), window.style,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), &window);
    return window.window != nullptr;
}

void place_window(const WindowSpec& spec, HostedWindow& window) {
    place(spec, window);
    if (spec.icon) {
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
    SetWindowPos(window.window, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace varnek::win32
