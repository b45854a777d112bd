#pragma once

// The web view of a hosted window: the WebView2 environment of its data folder (one for each
// folder, shared by its windows), its controller, its settings and the events it reports, and
// a new one in its place when the runtime's browser process has ended.

#include "platform/base/result.hpp"
#include "src/shell/win32/webview2_runtime.hpp"
#include "src/shell/win32/win32_window.hpp"

#include <map>
#include <string>
#include <string_view>

namespace varnek::win32 {

// What a web view reports, on the loop thread; the callee catches what it throws.
class WebViewEvents {
public:
    virtual ~WebViewEvents() = default;
    virtual void message_received(BackendWindowId window,
                                  webview2::ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
    // One of the runtime's processes ended or hangs; `kind` is a webview2 PROCESS_ kind.
    virtual void process_failed(BackendWindowId window, int kind) = 0;
    // The page's address changed: a navigation, a link, the history API.
    virtual void source_changed(BackendWindowId window, std::wstring source) = 0;
};

class WebViewHost {
public:
    void use(webview2::EnvironmentFactory factory) { factory_ = std::move(factory); }

    // Makes the window's controller and web view in the environment of its data folder, with
    // its settings, sized to its client area and its events connected; waits for them in the
    // loop.
    Status<std::string> host(HostedWindow& window, WebViewEvents& events);

    // After the browser process ended: a new environment (unless another window already made
    // one) and web view for the window, its scripts added again, then the address it showed.
    // A failed one may be tried again.
    Status<std::string> rebuild(HostedWindow& window, WebViewEvents& events);

    void release() { environments_.clear(); }

private:
    Result<webview2::ICoreWebView2Environment*, std::string>
    environment_for(const std::wstring& data_folder);
    Status<std::string> connect_events(HostedWindow& window, WebViewEvents& events);

    webview2::EnvironmentFactory factory_;
    std::map<std::wstring, ComPtr<webview2::ICoreWebView2Environment>> environments_;
};

// Runs the script at document start in every page that the web view loads from now on.
void add_document_script(const HostedWindow& window, const std::wstring& script);

// Sizes the window's web view to its client area.
void fit_web_view(const HostedWindow& window);

// WM_SIZE: a minimised window's web view is hidden (and its bounds kept); on restore it is
// shown again and follows the client area.
void follow_window_size(HostedWindow& window, bool minimized);

// Gives the web view the keyboard.
void focus_web_view(const HostedWindow& window);

// WM_MOVE, WM_MOVING: tells the web view, whose popups and accessibility follow the window.
void window_moved(const HostedWindow& window);

} // namespace varnek::win32
