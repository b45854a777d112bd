#include "src/shell/win32/win32_web_view.hpp"

#include "src/shell/win32/com_handler.hpp"
#include "src/shell/win32/com_text.hpp"
#include "src/shell/win32/win32_message_pump.hpp"

namespace varnek::win32 {
namespace {

// Starts a creation whose completion handler has the given interface and waits for it in the
// loop; `what` names the object in the error.
template <class Handler, const GUID& iid, class Object, class Start>
Result<ComPtr<Object>, std::string> await_created(std::string_view what, Start start) {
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

} // namespace

void fit_web_view(const HostedWindow& window) {
    if (!window.controller)
        return;
    RECT client;
    GetClientRect(window.window, &client);
    window.controller->put_Bounds(client);
}

Result<webview2::ICoreWebView2Environment*, std::string>
WebViewHost::environment_for(const std::wstring& data_folder) {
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

Status<std::string> WebViewHost::host(HostedWindow& window, const std::wstring& data_folder,
                                      WebViewEvents& events) {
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
    fit_web_view(window);
    return connect_events(window, events);
}

Status<std::string> WebViewHost::connect_events(HostedWindow& window, WebViewEvents& events) {
    const BackendWindowId id = window.id;
    auto* received =
        make_handler<webview2::IWebMessageReceivedHandler, webview2::IID_WebMessageReceivedHandler,
                     webview2::ICoreWebView2*, webview2::ICoreWebView2WebMessageReceivedEventArgs*>(
            [&events, id](webview2::ICoreWebView2*,
                          webview2::ICoreWebView2WebMessageReceivedEventArgs* args) {
                events.message_received(id, args);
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

} // namespace varnek::win32
