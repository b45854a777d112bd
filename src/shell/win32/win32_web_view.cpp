/*
 * Gives each hosted window a WebView2 controller and web view. `host` gets the window's
 * environment from a per-folder cache through `environment_for`, waits in the message loop for the
 * controller, then stores it, applies settings, sizes it and connects its events. Other messages
 * run during each wait, so the window may be destroyed meanwhile and is checked after every wait.
 * `rebuild` drops the old objects and the cached environment they used, calls `host` again, then
 * re-adds the window's scripts and navigates back. The free functions act on a window's controller
 * or web view and do nothing while it has none.
 */
#include "src/shell/win32/win32_web_view.hpp"

#include "src/shell/win32/com_handler.hpp"
#include "src/shell/win32/com_text.hpp"
#include "src/shell/win32/win32_await.hpp"

namespace varnek::win32 {
namespace {

// Once, before the web view's first navigation; the context menu keeps the runtime's default.
Status<std::string> apply_settings(const HostedWindow& window) {
    ComPtr<webview2::ICoreWebView2Settings> settings;
    HRESULT result = window.web_view->get_Settings(settings.out());
    // A success that leaves the pointer null is treated as E_POINTER, so the settings below are
    // never called through null.
    if (SUCCEEDED(result) && !settings)
        result = E_POINTER;
    // Each setting is tried only while the ones before it succeeded, so the reported HRESULT is
    // the first failure.
    if (SUCCEEDED(result))
        result = settings->put_IsZoomControlEnabled(window.settings.zoom_hotkeys_enabled);
    if (SUCCEEDED(result))
        result = settings->put_AreDevToolsEnabled(window.settings.devtools);
    if (SUCCEEDED(result))
        result = settings->put_IsScriptEnabled(!window.settings.javascript_disabled);
    if (FAILED(result))
        return Err{"the web view's settings cannot be applied: " + hresult_text(result)};
    return Unit{};
}

constexpr std::string_view WINDOW_GONE = "the window closed while its web view was being created";

} // namespace

void add_document_script(const HostedWindow& window, const std::wstring& script) {
    // A window without a web view gets nothing here; `rebuild` adds `window.scripts` again once a
    // new web view exists.
    if (!window.web_view)
        return;
    auto* added =
        make_handler<webview2::IAddScriptCompletedHandler, webview2::IID_AddScriptCompletedHandler,
                     HRESULT, LPCWSTR>([](HRESULT, LPCWSTR) { return S_OK; });
    window.web_view->AddScriptToExecuteOnDocumentCreated(script.c_str(), added);
    // This releases the reference `make_handler` returned once the handler has been handed to the
    // call.
    added->Release();
}

void fit_web_view(const HostedWindow& window) {
    if (!window.controller)
        return;
    RECT client;
    // The client rectangle starts at 0,0, which matches bounds that are relative to the parent's
    // client area.
    GetClientRect(window.window, &client);
    window.controller->put_Bounds(client);
}

void follow_window_size(HostedWindow& window, bool minimized) {
    if (!window.controller) {
        window.minimized = minimized;
        return;
    }
    // Visibility is set only when the minimised state changes.
    if (minimized != window.minimized)
        window.controller->put_IsVisible(minimized ? FALSE : TRUE);
    window.minimized = minimized;
    // A minimised window's client area is empty, so its bounds are left as they were until it is
    // restored.
    if (!minimized)
        fit_web_view(window);
}

void focus_web_view(const HostedWindow& window) {
    if (window.controller)
        window.controller->MoveFocus(webview2::MOVE_FOCUS_PROGRAMMATIC);
}

void window_moved(const HostedWindow& window) {
    if (window.controller)
        window.controller->NotifyParentWindowPositionChanged();
}

Result<webview2::ICoreWebView2Environment*, std::string>
WebViewHost::environment_for(const std::wstring& data_folder) {
    // A second window with the same folder reuses the first one's environment without waiting.
    if (auto found = environments_.find(data_folder); found != environments_.end())
        return found->second.get();
    // The wait pumps messages, so other windows may be created or destroyed before it returns.
    auto environment = await_created<webview2::IEnvironmentCompletedHandler,
                                     webview2::IID_EnvironmentCompletedHandler,
                                     webview2::ICoreWebView2Environment>(
        "the WebView2 environment", [&](webview2::IEnvironmentCompletedHandler* handler) {
            return factory_.create(data_folder, handler);
        });
    if (!environment)
        return Err{std::move(environment).error()};
    // Another window of the folder may have made one meanwhile; the first one made is kept.
    auto [kept, _] = environments_.emplace(data_folder, std::move(environment).value());
    // The map owns the environment, and the raw pointer returned stays valid while the entry
    // stays.
    return kept->second.get();
}

Status<std::string> WebViewHost::host(HostedWindow& window, WebViewEvents& events) {
    auto environment = environment_for(window.data_folder);
    if (!environment)
        return Err{std::move(environment).error()};
    // The window can be destroyed while the environment is being awaited.
    if (window.destroyed)
        return Err{std::string(WINDOW_GONE)};
    auto controller =
        await_created<webview2::IControllerCompletedHandler,
                      webview2::IID_ControllerCompletedHandler, webview2::ICoreWebView2Controller>(
            "the web view", [&](webview2::IControllerCompletedHandler* handler) {
                return environment.value()->CreateCoreWebView2Controller(window.window, handler);
            });
    if (!controller)
        return Err{std::move(controller).error()};
    // The controller is closed here rather than left attached to a window that no longer exists.
    if (window.destroyed) {
        controller.value()->Close();
        return Err{std::string(WINDOW_GONE)};
    }
    // Only a raw pointer is kept here, the map owning the object; `rebuild` compares it to tell
    // whether the cached environment is this window's own.
    window.environment = environment.value();
    window.controller = std::move(controller).value();
    if (const HRESULT got = window.controller->get_CoreWebView2(window.web_view.out());
        FAILED(got) || !window.web_view)
        return Err{"the web view cannot be reached: " + hresult_text(got)};
    if (auto applied = apply_settings(window); !applied)
        return applied;
    // A window minimised during the waits had only its state recorded by `follow_window_size`, so
    // its web view is hidden now.
    if (window.minimized)
        window.controller->put_IsVisible(FALSE);
    fit_web_view(window);
    return connect_events(window, events);
}

Status<std::string> WebViewHost::rebuild(HostedWindow& window, WebViewEvents& events) {
    // The runtime has closed the old web view; its environment went with the browser process.
    window.web_view.reset();
    window.controller.reset();
    // Two windows sharing a folder: the first to rebuild erases the dead environment and caches a
    // new one, and the second finds a pointer unlike its own and reuses the new one.
    if (const auto found = environments_.find(window.data_folder);
        found != environments_.end() && found->second.get() == window.environment)
        environments_.erase(found);
    window.environment = nullptr;
    // If this fails the window is left with no web view or controller, so a later `rebuild` starts
    // from the same state.
    if (auto hosted = host(window, events); !hosted)
        return hosted;
    for (const std::wstring& script : window.scripts)
        add_document_script(window, script);
    // A window that never had an address is not navigated.
    if (window.address.empty())
        return Unit{};
    if (const HRESULT result = window.web_view->Navigate(window.address.c_str()); FAILED(result))
        return Err{"the web view cannot show its address again: " + hresult_text(result)};
    return Unit{};
}

Status<std::string> WebViewHost::connect_events(HostedWindow& window, WebViewEvents& events) {
    // The id is copied into each handler, but `events` is captured by reference and has to outlive
    // the web view.
    const BackendWindowId id = window.id;
    auto* received =
        make_handler<webview2::IWebMessageReceivedHandler, webview2::IID_WebMessageReceivedHandler,
                     webview2::ICoreWebView2*, webview2::ICoreWebView2WebMessageReceivedEventArgs*>(
            [&events, id](webview2::ICoreWebView2*,
                          webview2::ICoreWebView2WebMessageReceivedEventArgs* args) {
                events.message_received(id, args);
                return S_OK;
            });
    // One token is shared by every registration and then discarded, so none of these handlers is
    // removed one by one.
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
                // The handler returns `put_Handled`'s own result.
                return args->put_Handled(TRUE);
            });
    const HRESULT kept = window.web_view->add_NewWindowRequested(new_window, &token);
    new_window->Release();
    if (FAILED(kept))
        return Err{"new windows cannot be refused: " + hresult_text(kept)};

    auto* failed =
        make_handler<webview2::IProcessFailedHandler, webview2::IID_ProcessFailedHandler,
                     webview2::ICoreWebView2*, webview2::ICoreWebView2ProcessFailedEventArgs*>(
            [&events, id](webview2::ICoreWebView2*,
                          webview2::ICoreWebView2ProcessFailedEventArgs* args) {
                // The kind is reported only when it could be read.
                int kind = -1;
                if (args != nullptr && SUCCEEDED(args->get_ProcessFailedKind(&kind)))
                    events.process_failed(id, kind);
                return S_OK;
            });
    const HRESULT watched = window.web_view->add_ProcessFailed(failed, &token);
    failed->Release();
    if (FAILED(watched))
        return Err{"the web view's processes cannot be watched: " + hresult_text(watched)};

    // Kept while the web view can tell it: after its browser process ended, it tells nothing.
    auto* source =
        make_handler<webview2::ISourceChangedHandler, webview2::IID_SourceChangedHandler,
                     webview2::ICoreWebView2*, webview2::ICoreWebView2SourceChangedEventArgs*>(
            [&events, id](webview2::ICoreWebView2* sender,
                          webview2::ICoreWebView2SourceChangedEventArgs*) {
                CoText uri;
                // A null or empty address is not reported.
                if (sender != nullptr && SUCCEEDED(sender->get_Source(&uri.text)) &&
                    uri.text != nullptr && uri.text[0] != L'\0')
                    events.source_changed(id, uri.text);
                return S_OK;
            });
    const HRESULT followed = window.web_view->add_SourceChanged(source, &token);
    source->Release();
    if (FAILED(followed))
        return Err{"the web view's address cannot be followed: " + hresult_text(followed)};
    return Unit{};
}

} // namespace varnek::win32
