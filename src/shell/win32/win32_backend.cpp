#include "src/shell/win32/win32_backend.hpp"

#include "platform/os/win32_text.hpp"
#include "src/shell/page_bridge.hpp"
#include "src/shell/win32/com_handler.hpp"
#include "src/shell/win32/win32_icon.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <objbase.h>
#include <optional>
#include <shlobj.h>
#include <string>

namespace varnek {

std::unique_ptr<ShellBackend> make_shell_backend() {
    return std::make_unique<win32::Win32ShellBackend>();
}

namespace win32 {
namespace {

constexpr wchar_t WINDOW_CLASS[] = L"UmbralWindow";
constexpr wchar_t TASK_CLASS[] = L"UmbralTasks";
// The window property that leads a hosted window's procedure to its backend.
constexpr wchar_t BACKEND_PROPERTY[] = L"UmbralBackend";
constexpr UINT RUN_TASKS = WM_APP + 1;
constexpr double BASE_DPI = 96.0;

// Replies reach the page's transport as {id, ok, text}; each page numbers its own messages.
constexpr std::string_view PAGE_TRANSPORT = R"js((() => {
    const channel = window.chrome.webview;
    const waiting = new Map();
    let last = 0;
    channel.addEventListener("message", (event) => {
        const reply = event.data;
        const call = reply && waiting.get(reply.id);
        if (!call) return;
        waiting.delete(reply.id);
        reply.ok ? call.resolve(reply.text) : call.reject(reply.text);
    });
    return (text) => new Promise((resolve, reject) => {
        const id = ++last;
        waiting.set(id, { resolve, reject });
        channel.postMessage(JSON.stringify({ id, text }));
    });
})())js";

// A text handed to us from the COM allocator (the runtime, the shell), freed with it.
struct CoText {
    LPWSTR text = nullptr;
    ~CoText() { CoTaskMemFree(text); }
    std::string utf8() const { return text == nullptr ? std::string() : narrow(text); }
};

std::string hresult_text(HRESULT result) {
    char text[32];
    std::snprintf(text, sizeof text, "HRESULT 0x%08lX", static_cast<unsigned long>(result));
    return text;
}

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

LRESULT CALLBACK task_window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == RUN_TASKS) {
        if (auto* backend =
                reinterpret_cast<Win32ShellBackend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            backend->run_posted_tasks();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Destroys the window and its icon; its procedure, without the property, leaves the backend out.
void destroy_unannounced(const HostedWindow& window) {
    RemovePropW(window.window, BACKEND_PROPERTY);
    DestroyWindow(window.window);
    if (window.icon != nullptr)
        DestroyIcon(window.icon);
}

bool register_classes() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW hosted{};
    hosted.cbSize = sizeof hosted;
    hosted.style = CS_HREDRAW | CS_VREDRAW;
    hosted.lpfnWndProc = hosted_window_procedure;
    hosted.hInstance = instance;
    hosted.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    hosted.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    hosted.lpszClassName = WINDOW_CLASS;
    WNDCLASSEXW tasks{};
    tasks.cbSize = sizeof tasks;
    tasks.lpfnWndProc = task_window_procedure;
    tasks.hInstance = instance;
    tasks.lpszClassName = TASK_CLASS;
    return RegisterClassExW(&hosted) != 0 && RegisterClassExW(&tasks) != 0;
}

} // namespace

Win32ShellBackend::~Win32ShellBackend() {
    for (const auto& [id, window] : windows_)
        destroy_unannounced(*window);
    windows_.clear();
    environments_.clear();
    if (task_window_ != nullptr)
        DestroyWindow(task_window_);
    if (com_ready_)
        CoUninitialize();
}

Status<ShellError> Win32ShellBackend::open() {
    // The runtime first: without it no window is worth making.
    auto factory = webview2::find_webview2_runtime();
    if (!factory)
        return Err{shell_errors::Display{std::move(factory).error()}};
    factory_ = factory.value();
    if (auto checked = webview2::check_runtime_version(factory_.version); !checked)
        return Err{shell_errors::Display{std::move(checked).error()}};

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com))
        return Err{shell_errors::Display{"cannot start COM: " + hresult_text(com)}};
    com_ready_ = true;
    if (!register_classes())
        return Err{shell_errors::Display{"cannot register the window classes"}};
    task_window_ = CreateWindowExW(0, TASK_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    if (task_window_ == nullptr)
        return Err{shell_errors::Display{"cannot create the message window"}};
    SetWindowLongPtrW(task_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    loop_thread_ = GetCurrentThreadId();
    std::lock_guard lock(post_lock_);
    accepting_ = true;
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

template <class Done>
bool Win32ShellBackend::pump_until(Done done) {
    MSG message;
    while (!done()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam)); // for the outer loop
            return false;
        }
        if (got < 0)
            return false;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

template <class Handler, const GUID& iid, class Object, class Start>
Result<ComPtr<Object>, std::string> Win32ShellBackend::await_created(std::string_view what,
                                                                     Start start) {
    bool done = false;
    HRESULT outcome = E_FAIL;
    ComPtr<Object> object;
    auto* handler =
        make_handler<Handler, iid, HRESULT, Object*>([&](HRESULT result, Object* created) {
            outcome = result;
            object = ComPtr(created, true);
            done = true;
            return S_OK;
        });
    const HRESULT started = start(handler);
    handler->Release();
    const auto failed = [&](HRESULT result) {
        return Err{std::string(what) + " cannot be created: " + hresult_text(result)};
    };
    if (FAILED(started))
        return failed(started);
    if (!pump_until([&] { return done; }))
        return Err{std::string("the event loop ended while the web view was being created")};
    if (FAILED(outcome) || !object)
        return failed(outcome);
    return object;
}

Result<webview2::ICoreWebView2Environment*, std::string>
Win32ShellBackend::environment_for(const std::wstring& data_folder) {
    if (auto found = environments_.find(data_folder); found != environments_.end())
        return found->second.get();
    auto environment = await_created<webview2::IEnvironmentCompletedHandler,
                                     webview2::IID_EnvironmentCompletedHandler,
                                     webview2::ICoreWebView2Environment>(
        "the WebView2 environment", [&](webview2::IEnvironmentCompletedHandler* handler) {
            return factory_.create(data_folder, handler);
        });
    if (!environment)
        return Err{std::move(environment).error()};
    auto* raw = environment->get();
    environments_.emplace(data_folder, std::move(environment).value());
    return raw;
}

Status<std::string> Win32ShellBackend::host_web_view(HostedWindow& window,
                                                     const std::wstring& data_folder) {
    auto environment = environment_for(data_folder);
    if (!environment)
        return Err{std::move(environment).error()};
    auto controller =
        await_created<webview2::IControllerCompletedHandler,
                      webview2::IID_ControllerCompletedHandler, webview2::ICoreWebView2Controller>(
            "the web view", [&](webview2::IControllerCompletedHandler* handler) {
                return environment.value()->CreateCoreWebView2Controller(window.window, handler);
            });
    if (!controller)
        return Err{std::move(controller).error()};
    window.controller = std::move(controller).value();
    if (const HRESULT got = window.controller->get_CoreWebView2(window.web_view.out());
        FAILED(got) || !window.web_view)
        return Err{"the web view cannot be reached: " + hresult_text(got)};

    RECT client;
    GetClientRect(window.window, &client);
    window.controller->put_Bounds(client);

    return connect_events(window);
}

Status<std::string> Win32ShellBackend::connect_events(HostedWindow& window) {
    const BackendWindowId id = window.id;
    auto* received =
        make_handler<webview2::IWebMessageReceivedHandler, webview2::IID_WebMessageReceivedHandler,
                     webview2::ICoreWebView2*, webview2::ICoreWebView2WebMessageReceivedEventArgs*>(
            [this, id](webview2::ICoreWebView2*,
                       webview2::ICoreWebView2WebMessageReceivedEventArgs* args) {
                guarded([&] { received_message(id, args); });
                return S_OK;
            });
    webview2::EventRegistrationToken token{};
    const HRESULT added = window.web_view->add_WebMessageReceived(received, &token);
    received->Release();
    if (FAILED(added))
        return Err{"the page bridge cannot be connected: " + hresult_text(added)};

    // A page that asks for a new window ("_blank", window.open) gets none, as on Linux.
    auto* new_window =
        make_handler<webview2::INewWindowRequestedHandler, webview2::IID_NewWindowRequestedHandler,
                     webview2::ICoreWebView2*, webview2::ICoreWebView2NewWindowRequestedEventArgs*>(
            [](webview2::ICoreWebView2*, webview2::ICoreWebView2NewWindowRequestedEventArgs* args) {
                return args->put_Handled(TRUE);
            });
    const HRESULT kept = window.web_view->add_NewWindowRequested(new_window, &token);
    new_window->Release();
    if (FAILED(kept))
        return Err{"new windows cannot be refused: " + hresult_text(kept)};
    return Unit{};
}

Result<BackendWindowId, ShellError> Win32ShellBackend::create_window(const WindowSpec& spec) {
    auto hosted = std::make_unique<HostedWindow>();
    hosted->id = next_window_++;
    hosted->style = window_style(spec);
    hosted->limits = {spec.min_width, spec.min_height, spec.max_width, spec.max_height};
    const auto failed = [&](std::string message) -> Result<BackendWindowId, ShellError> {
        return Err{shell_errors::WindowCreation{spec.label, std::move(message)}};
    };

    DWORD extended = 0;
    if (spec.always_on_top)
        extended |= WS_EX_TOPMOST;
    if (spec.skip_taskbar)
        extended |= WS_EX_TOOLWINDOW;
    hosted->window = CreateWindowExW(extended, WINDOW_CLASS, widen(spec.title).c_str(),
                                     hosted->style, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), hosted.get());
    if (hosted->window == nullptr)
        return failed("the window cannot be created");
    SetPropW(hosted->window, BACKEND_PROPERTY, this);
    HostedWindow& window = *hosted;
    windows_.emplace(window.id, std::move(hosted));

    // The logical size is scaled by the DPI of the monitor that the window is on.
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

    if (spec.icon) {
        window.icon = create_icon(*spec.icon);
        if (window.icon != nullptr) {
            SendMessageW(window.window, WM_SETICON, ICON_BIG,
                         reinterpret_cast<LPARAM>(window.icon));
            SendMessageW(window.window, WM_SETICON, ICON_SMALL,
                         reinterpret_cast<LPARAM>(window.icon));
        }
    }

    if (auto hosted_view = host_web_view(window, spec.data_directory.native()); !hosted_view) {
        const BackendWindowId id = window.id;
        destroy_unannounced(window);
        windows_.erase(id);
        return failed(std::move(hosted_view).error());
    }

    if (spec.visible)
        ShowWindow(window.window, spec.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    if (spec.visible && spec.focus)
        SetForegroundWindow(window.window);
    return window.id;
}

HostedWindow* Win32ShellBackend::find(BackendWindowId id) {
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.get();
}

void Win32ShellBackend::inject_script(BackendWindowId id, std::string_view script) {
    HostedWindow* window = find(id);
    if (window == nullptr || !window->web_view)
        return;
    auto* added =
        make_handler<webview2::IAddScriptCompletedHandler, webview2::IID_AddScriptCompletedHandler,
                     HRESULT, LPCWSTR>([](HRESULT, LPCWSTR) { return S_OK; });
    window->web_view->AddScriptToExecuteOnDocumentCreated(widen(script).c_str(), added);
    added->Release();
}

Status<NavigationRefusal> Win32ShellBackend::navigate(BackendWindowId id, std::string_view url) {
    HostedWindow* window = find(id);
    if (window == nullptr || !window->web_view)
        return Err{NavigationRefusal{true, {}}};
    if (const HRESULT result = window->web_view->Navigate(widen(url).c_str()); FAILED(result))
        return Err{NavigationRefusal{false, hresult_text(result)}};
    return Unit{};
}

void Win32ShellBackend::received_message(BackendWindowId window,
                                         webview2::ICoreWebView2WebMessageReceivedEventArgs* args) {
    CoText json, source;
    args->get_Source(&source.text);
    // The message's JSON form holds a text message whole, a NUL in it escaped. A text with an
    // unpaired surrogate is refused before its bytes are taken; anything but a text reaches the
    // shared code as an empty message, which it refuses.
    std::string message;
    std::optional<std::string> refusal;
    if (SUCCEEDED(args->get_WebMessageAsJson(&json.text)) && json.text != nullptr) {
        if (!well_formed_utf16(json.text)) {
            refusal = std::string(NOT_WELL_FORMED_UTF16);
        } else if (json.text[0] == L'"') {
            auto text = page_text_from_json(json.utf8());
            if (text)
                message = std::move(text).value();
            else
                refusal = std::move(text).error();
        }
    }
    // The transport's envelope {id, text} carries the page's call; any other message is taken
    // as the call itself, as the raw channel takes it on Linux, and answered without an id. The
    // parser stops at a NUL, so a text holding one is no envelope, whatever comes before it.
    nlohmann::json page_id;
    const bool has_nul = message.find('\0') != std::string::npos;
    const auto envelope = nlohmann::json::parse(message, nullptr, false);
    if (!has_nul && envelope.is_object() && envelope.contains("id") && envelope["id"].is_number() &&
        envelope.contains("text") && envelope["text"].is_string()) {
        page_id = envelope["id"];
        message = envelope["text"].get<std::string>();
    }
    const PageCallId id = next_call_++;
    pending_calls_.emplace(id, PendingCall{window, std::move(page_id)});
    if (refusal || events_ == nullptr) {
        reply(id, PageReply{false, refusal.value_or("the window shell is not running")});
        return;
    }
    events_->page_call(PageCall{id, window, source.utf8(), std::move(message)});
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
    // The JSON text escapes every control character, so the reply's text arrives whole.
    const nlohmann::json envelope{{"id", target.page_id}, {"ok", reply.ok}, {"text", reply.text}};
    const std::string text =
        envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    window->web_view->PostWebMessageAsJson(widen(text).c_str());
}

LRESULT Win32ShellBackend::window_message(HostedWindow& window, UINT message, WPARAM wparam,
                                          LPARAM lparam) {
    switch (message) {
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        const UINT dpi = GetDpiForWindow(window.window);
        // Only the limits that are set replace the system's own.
        const auto limit = [&](std::optional<double> width, std::optional<double> height,
                               POINT& track) {
            const SIZE outer = outer_size(width.value_or(0), height.value_or(0), window.style, dpi);
            if (width)
                track.x = outer.cx;
            if (height)
                track.y = outer.cy;
        };
        limit(window.limits.min_width, window.limits.min_height, info->ptMinTrackSize);
        limit(window.limits.max_width, window.limits.max_height, info->ptMaxTrackSize);
        return 0;
    }
    case WM_SIZE:
        if (window.controller) {
            RECT client;
            GetClientRect(window.window, &client);
            window.controller->put_Bounds(client);
        }
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window.window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DESTROY: {
        const BackendWindowId id = window.id;
        if (window.controller)
            window.controller->Close();
        if (window.icon != nullptr)
            DestroyIcon(window.icon);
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

void Win32ShellBackend::run_posted_tasks() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(post_lock_);
            if (posted_.empty())
                return;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        guarded(task);
        if (loop_failure_.failed())
            return;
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
    {
        std::lock_guard lock(post_lock_);
        accepting_ = false;
        posted_.clear();
    }
    events_ = nullptr;
    loop_failure_.rethrow_if_failed();
}

bool Win32ShellBackend::on_loop_thread() const {
    return GetCurrentThreadId() == loop_thread_;
}

bool Win32ShellBackend::post(std::function<void()> task) {
    std::lock_guard lock(post_lock_);
    if (!accepting_)
        return false;
    posted_.push_back(std::move(task));
    // One wake-up for a batch: the first task of an empty queue posts it.
    if (posted_.size() == 1)
        PostMessageW(task_window_, RUN_TASKS, 0, 0);
    return true;
}

} // namespace win32
} // namespace varnek
