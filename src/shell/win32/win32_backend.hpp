#pragma once

// The window shell on Win32: one top-level window per web view, hosted by the WebView2 runtime,
// and the thread's message loop as the event loop.

#include "src/shell/backend.hpp"
#include "src/shell/loop_failure.hpp"
#include "src/shell/win32/com_ptr.hpp"
#include "src/shell/win32/webview2_runtime.hpp"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <windows.h>

namespace varnek::win32 {

struct WindowLimits {
    std::optional<double> min_width, min_height, max_width, max_height;
};

struct HostedWindow {
    BackendWindowId id = 0;
    HWND window = nullptr;
    HICON icon = nullptr;
    DWORD style = 0;
    WindowLimits limits;
    ComPtr<webview2::ICoreWebView2Controller> controller;
    ComPtr<webview2::ICoreWebView2> web_view;
};

class Win32ShellBackend final : public ShellBackend {
public:
    Win32ShellBackend() = default;
    ~Win32ShellBackend() override;

    Status<ShellError> open() override;
    std::optional<Path> user_data_folder() const override;
    std::string_view page_transport() const override;
    Result<BackendWindowId, ShellError> create_window(const WindowSpec& spec) override;
    void inject_script(BackendWindowId window, std::string_view script) override;
    Status<NavigationRefusal> navigate(BackendWindowId window, std::string_view url) override;
    void reply(PageCallId call, PageReply reply) override;
    void run(BackendEvents& events) override;
    bool on_loop_thread() const override;
    bool post(std::function<void()> task) override;

    // Called by the window procedures.
    LRESULT window_message(HostedWindow& window, UINT message, WPARAM wparam, LPARAM lparam);
    void run_posted_tasks();

private:
    struct PendingCall {
        BackendWindowId window;
        nlohmann::json page_id; // the number the page gave its message; null for a message
                                // that did not come through the transport
    };

    Result<webview2::ICoreWebView2Environment*, std::string>
    environment_for(const std::wstring& data_folder);
    Status<std::string> host_web_view(HostedWindow& window, const std::wstring& data_folder);
    Status<std::string> connect_events(HostedWindow& window);
    void received_message(BackendWindowId window,
                          webview2::ICoreWebView2WebMessageReceivedEventArgs* args);
    HostedWindow* find(BackendWindowId id);
    // Runs an event; a failure stops the loop and comes out of run().
    template <class Event>
    void guarded(Event&& event);
    // Dispatches messages until done() holds; false when the loop was asked to quit meanwhile.
    template <class Done>
    bool pump_until(Done done);
    // Starts a creation whose completion handler has the given interface and waits for it in the
    // loop; `what` names the object in the error.
    template <class Handler, const GUID& iid, class Object, class Start>
    Result<ComPtr<Object>, std::string> await_created(std::string_view what, Start start);

    webview2::EnvironmentFactory factory_;
    std::map<std::wstring, ComPtr<webview2::ICoreWebView2Environment>> environments_;
    std::map<BackendWindowId, std::unique_ptr<HostedWindow>> windows_;
    std::map<PageCallId, PendingCall> pending_calls_;
    BackendWindowId next_window_ = 1;
    PageCallId next_call_ = 1;
    BackendEvents* events_ = nullptr;
    LoopFailure loop_failure_;
    bool com_ready_ = false;
    DWORD loop_thread_ = 0;
    HWND task_window_ = nullptr;

    mutable std::mutex post_lock_;
    std::deque<std::function<void()>> posted_;
    bool accepting_ = false;
};

} // namespace varnek::win32
