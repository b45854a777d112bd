#pragma once

// The web view of a hosted window: the WebView2 environment of its data folder (one for each
// folder, shared by its windows), its controller, and the events it reports.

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
};

class WebViewHost {
public:
    void use(webview2::EnvironmentFactory factory) { factory_ = std::move(factory); }

    // Makes the window's controller and web view in the environment of its data folder, sized
    // to its client area, with its events connected; waits for them in the loop.
    Status<std::string> host(HostedWindow& window, const std::wstring& data_folder,
                             WebViewEvents& events);

    void release() { environments_.clear(); }

private:
    Result<webview2::ICoreWebView2Environment*, std::string>
    environment_for(const std::wstring& data_folder);
    Status<std::string> connect_events(HostedWindow& window, WebViewEvents& events);

    webview2::EnvironmentFactory factory_;
    std::map<std::wstring, ComPtr<webview2::ICoreWebView2Environment>> environments_;
};

// Sizes the window's web view to its client area.
void fit_web_view(const HostedWindow& window);

} // namespace varnek::win32
