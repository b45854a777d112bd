// The Win32 backend itself: COM and the runtime at start, the windows it keeps, the page calls
// in flight, and the loop.

#include "src/shell/win32/win32_backend.hpp"

#include "platform/os/system_error.hpp"
#include "platform/os/win32_text.hpp"
#include "src/shell/win32/com_text.hpp"
#include "src/shell/win32/win32_page_envelope.hpp"

#include <array>
#include <chrono>
#include <objbase.h>
#include <shlobj.h>
#include <string>
#include <utility>

namespace varnek {

std::unique_ptr<ShellBackend> make_shell_backend() {
    return std::make_unique<win32::Win32ShellBackend>();
}

namespace win32 {
namespace {

// The window property that leads a hosted window's procedure to its backend.
constexpr wchar_t BACKEND_PROPERTY[] = L"UmbralBackend";

// The pauses before each new attempt at a web view that could not be made after a browser exit:
// the runtime refuses a data folder that the ending browser process still holds.
constexpr std::array<std::chrono::milliseconds, 3> REBUILD_PAUSES{std::chrono::milliseconds(500),
                                                                  std::chrono::milliseconds(1000),
                                                                  std::chrono::milliseconds(2000)};

LRESULT CALLBACK hosted_window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<HostedWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    auto* backend = reinterpret_cast<Win32ShellBackend*>(GetPropW(hwnd, BACKEND_PROPERTY));
    if (window == nullptr || backend == nullptr)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    return backend->window_message(*window, message, wparam, lparam);
}

// Destroys the window and its icon; its procedure, without the property, leaves the backend out.
void destroy_unannounced(HostedWindow& window) {
    RemovePropW(window.window, BACKEND_PROPERTY);
    DestroyWindow(window.window);
    destroy_icon(window);
}

} // namespace

Win32ShellBackend::~Win32ShellBackend() {
    for (const auto& [id, window] : windows_)
        destroy_unannounced(*window);
    windows_.clear();
    web_views_.release();
    tasks_.destroy();
    if (com_ready_)
        CoUninitialize();
}

Status<ShellError> Win32ShellBackend::open() {
    // The runtime first: without it no window is worth making.
    auto factory = webview2::find_webview2_runtime();
    if (!factory)
        return Err{shell_errors::Display{std::move(factory).error()}};
    if (auto checked = webview2::check_runtime_version(factory->version); !checked)
        return Err{shell_errors::Display{std::move(checked).error()}};
    web_views_.use(std::move(factory).value());

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com))
        return Err{shell_errors::Display{"cannot start COM: " + hresult_text(com)}};
    com_ready_ = true;
    if (!register_window_class(hosted_window_procedure))
        return Err{shell_errors::Display{"cannot register the window classes"}};
    loop_thread_ = GetCurrentThreadId();
    auto opened = tasks_.open([this](std::function<void()>& task) {
        guarded(task);
        return !loop_failure_.failed();
    });
    if (!opened)
        return Err{shell_errors::Display{std::move(opened).error()}};
    return Unit{};
}

std::optional<Path> Win32ShellBackend::user_data_folder() const {
    CoText folder;
    const HRESULT result =
        SHGetKnownFolderPath(webview2::FOLDER_LocalAppData, 0, nullptr, &folder.text);
    if (FAILED(result) || folder.text == nullptr)
        return std::nullopt;
    return Path(folder.text);
}

std::string_view Win32ShellBackend::page_transport() const {
    return PAGE_TRANSPORT;
}

template <class Event>
void Win32ShellBackend::guarded(Event&& event) {
    loop_failure_.guard(std::forward<Event>(event), [] { PostQuitMessage(0); });
}

Result<BackendWindowId, ShellError> Win32ShellBackend::create_window(const WindowSpec& spec) {
    auto hosted = std::make_shared<HostedWindow>();
    hosted->id = next_window_++;
    if (auto created = create_native_window(spec, *hosted); !created)
        return Err{shell_errors::WindowCreation{spec.label, "the window cannot be created: " +
                                                                os_error_text(created.error())}};
    SetPropW(hosted->window, BACKEND_PROPERTY, this);
    HostedWindow& window = *hosted;
    // The local reference keeps the record alive through the loop that making the web view runs,
    // in which the window may be closed and its entry erased.
    windows_.emplace(window.id, hosted);
    place_window(spec, window);

    if (auto hosted_view = web_views_.host(window, *this); !hosted_view) {
        if (!window.destroyed) {
            destroy_unannounced(window);
            windows_.erase(window.id);
        }
        return Err{shell_errors::WindowCreation{spec.label, std::move(hosted_view).error()}};
    }

    if (spec.visible)
        ShowWindow(window.window, spec.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    if (spec.visible && spec.focus) {
        SetForegroundWindow(window.window);
        focus_web_view(window);
    }
    return window.id;
}

HostedWindow* Win32ShellBackend::find(BackendWindowId id) {
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.get();
}

void Win32ShellBackend::inject_script(BackendWindowId id, std::string_view script) {
    HostedWindow* window = find(id);
    if (window == nullptr || (!window->web_view && !window->rebuilding))
        return;
    window->scripts.push_back(widen(script));
    add_document_script(*window, window->scripts.back()); // else the new web view gets it
}

Status<NavigationRefusal> Win32ShellBackend::navigate(BackendWindowId id, std::string_view url) {
    HostedWindow* window = find(id);
    if (window != nullptr && window->rebuilding) {
        window->address = widen(url); // where the new web view goes
        return Unit{};
    }
    if (window == nullptr || !window->web_view)
        return Err{NavigationRefusal{true, {}}};
    std::wstring address = widen(url);
    if (const HRESULT result = window->web_view->Navigate(address.c_str()); FAILED(result))
        return Err{NavigationRefusal{false, hresult_text(result)}};
    window->address = std::move(address);
    return Unit{};
}

// Nothing is written about a recovery: the log lines stand alone. Past the window's budget, or
// where a new web view cannot be made in any attempt, the window stays as it is.
void Win32ShellBackend::process_failed(BackendWindowId id, int kind) {
    guarded([&] {
        HostedWindow* window = find(id);
        if (window == nullptr)
            return;
        const auto now = RecoveryBudget::Clock::now();
        switch (kind) {
        case webview2::RENDER_PROCESS_UNRESPONSIVE:
            // Unresponsive reports spend nothing of the budget of the exits.
            if (window->web_view && window->hang.report(now))
                window->web_view->Reload();
            return;
        case webview2::RENDER_PROCESS_EXITED:
            window->hang.reset();
            if (window->web_view && window->recoveries.take(now))
                window->web_view->Reload();
            return;
        case webview2::BROWSER_PROCESS_EXITED:
            window->hang.reset();
            if (!window->recoveries.take(now))
                return;
            // Not inside the runtime's own call: making the new web view runs the loop. The
            // closed web view can no longer tell its source: the address kept is the one used.
            window->rebuilding = tasks_.post([this, id] { rebuild_web_view(id, 0); });
            return;
        default:
            return;
        }
    });
}

void Win32ShellBackend::source_changed(BackendWindowId id, std::wstring source) {
    guarded([&] {
        if (HostedWindow* window = find(id))
            window->address = std::move(source);
    });
}

void Win32ShellBackend::rebuild_web_view(BackendWindowId id, std::size_t attempt) {
    const auto found = windows_.find(id);
    if (found == windows_.end())
        return;
    const std::shared_ptr<HostedWindow> window = found->second; // kept should it close meanwhile
    window->rebuild_timer = 0;
    if (web_views_.rebuild(*window, *this) || window->destroyed ||
        attempt == REBUILD_PAUSES.size()) {
        window->rebuilding = false;
        return;
    }
    // The record is looked up again when the pause ends; closing the window cancels the timer.
    window->rebuild_timer = tasks_.post_after(
        REBUILD_PAUSES[attempt], [this, id, attempt] { rebuild_web_view(id, attempt + 1); });
    window->rebuilding = window->rebuild_timer != 0;
}

void Win32ShellBackend::message_received(BackendWindowId window,
                                         webview2::ICoreWebView2WebMessageReceivedEventArgs* args) {
    guarded([&] {
        ReceivedMessage read = read_page_message(args);
        const PageCallId id = next_call_++;
        pending_calls_.emplace(id, PendingCall{window, std::move(read.page_id)});
        if (read.refusal || events_ == nullptr) {
            reply(id, PageReply{false, read.refusal.value_or("the window shell is not running")});
            return;
        }
        events_->page_call(PageCall{id, window, std::move(read.source), std::move(read.message)});
    });
}

void Win32ShellBackend::reply(PageCallId call, PageReply reply) {
    const auto pending = pending_calls_.find(call);
    if (pending == pending_calls_.end())
        return;
    const PendingCall target = std::move(pending->second);
    pending_calls_.erase(pending);
    HostedWindow* window = find(target.window);
    if (window == nullptr || !window->web_view)
        return;
    window->web_view->PostWebMessageAsJson(reply_envelope(target.page_id, reply).c_str());
}

LRESULT Win32ShellBackend::window_message(HostedWindow& window, UINT message, WPARAM wparam,
                                          LPARAM lparam) {
    switch (message) {
    case WM_GETMINMAXINFO:
        apply_limits(window, *reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
    case WM_SIZE:
        follow_window_size(window, wparam == SIZE_MINIMIZED);
        return 0;
    case WM_MOVE:
    case WM_MOVING:
        window_moved(window);
        return DefWindowProcW(window.window, message, wparam, lparam);
    case WM_SETFOCUS:
        focus_web_view(window);
        return 0;
    case WM_ACTIVATE: {
        // After the default handling, which gives the focus to the window itself.
        const LRESULT result = DefWindowProcW(window.window, message, wparam, lparam);
        if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0)
            focus_web_view(window);
        return result;
    }
    case WM_DPICHANGED:
        follow_dpi_change(window, *reinterpret_cast<const RECT*>(lparam));
        return 0;
    case WM_DESTROY: {
        const BackendWindowId id = window.id;
        window.destroyed = true;
        tasks_.cancel(std::exchange(window.rebuild_timer, 0));
        if (window.controller)
            window.controller->Close();
        destroy_icon(window);
        RemovePropW(window.window, BACKEND_PROPERTY);
        windows_.erase(id); // `window` is gone from here on
        guarded([&] {
            if (events_ != nullptr)
                events_->window_closed(id);
        });
        if (windows_.empty())
            PostQuitMessage(0);
        return 0;
    }
    default:
        return DefWindowProcW(window.window, message, wparam, lparam);
    }
}

void Win32ShellBackend::run(BackendEvents& events) {
    events_ = &events;
    guarded([&] { events.loop_started(); });
    if (!loop_failure_.failed() && windows_.empty())
        PostQuitMessage(0);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    tasks_.close();
    events_ = nullptr;
    loop_failure_.rethrow_if_failed();
}

bool Win32ShellBackend::on_loop_thread() const {
    return GetCurrentThreadId() == loop_thread_;
}

bool Win32ShellBackend::post(std::function<void()> task) {
    return tasks_.post(std::move(task));
}

} // namespace win32
} // namespace varnek
