#pragma once

// The window shell on Win32: one top-level window per web view, hosted by the WebView2 runtime,
// and the thread's message loop as the event loop.

#include "src/shell/backend.hpp"
#include "src/shell/loop_failure.hpp"
#include "src/shell/win32/win32_task_queue.hpp"
#include "src/shell/win32/win32_web_view.hpp"
#include "src/shell/win32/win32_window.hpp"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <windows.h>

namespace varnek::win32 {

class Win32ShellBackend final : public ShellBackend, private WebViewEvents {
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

    // Called by the windows' procedure.
    LRESULT window_message(HostedWindow& window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    struct PendingCall {
        BackendWindowId window;
        nlohmann::json page_id; // the number the page gave its message; null for a message
                                // that did not come through the transport
    };

    void message_received(BackendWindowId window,
                          webview2::ICoreWebView2WebMessageReceivedEventArgs* args) override;
    void process_failed(BackendWindowId window, int kind) override;
    void source_changed(BackendWindowId window, std::wstring source) override;
    // `attempt` counts from 0; a failed one is tried again after a pause while pauses are left.
    void rebuild_web_view(BackendWindowId window, std::size_t attempt);
    HostedWindow* find(BackendWindowId id);
    // Runs an event; a failure stops the loop and comes out of run().
    template <class Event>
    void guarded(Event&& event);

    WebViewHost web_views_;
    // Shared with a web view being made anew, which outlives the window's closing.
    std::map<BackendWindowId, std::shared_ptr<HostedWindow>> windows_;
    std::map<PageCallId, PendingCall> pending_calls_;
    BackendWindowId next_window_ = 1;
    PageCallId next_call_ = 1;
    BackendEvents* events_ = nullptr;
    LoopFailure loop_failure_;
    bool com_ready_ = false;
    DWORD loop_thread_ = 0;
    TaskQueue tasks_;
};

} // namespace varnek::win32
