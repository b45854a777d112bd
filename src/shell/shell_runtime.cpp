/*
 * Drives the shell once the backend's loop is running. loop_started creates the configured
 * windows, starts the web views, prepares the assets and runs the setup hook a single time. Each
 * new window gets the bridge script, then the global API and any extra global scripts when
 * configured, then every plugin's page scripts, all before its first navigation. A page call goes
 * to the router with its window's label and page origin, and the reply returns under the call's
 * id. A setup failure ends the process with "Failed to setup app: "; find_shell_window and
 * navigate_shell_window give the setup hook access to windows by label.
 */
#include "src/shell/shell_runtime.hpp"

#include "src/failure/call_site.hpp"
#include "src/shell/first_location.hpp"
#include "src/shell/page_bridge.hpp"
#include "src/shell/shell_app.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace varnek {
namespace {

// The shell's own fatal sites are named by the calls below that report them.
constexpr SiteModule SHELL_RUNTIME_MODULE{"src\\shell\\shell_runtime"};
constexpr std::string_view SETUP_FAILURE_TEXT = "Failed to setup app: ";
constexpr std::string_view DISPLAY_LOST_TEXT = "lost the connection to the display ";

// The page API on the global object, for configurations that ask for it.
constexpr std::string_view GLOBAL_API_SCRIPT = R"js((() => {
    const invoke = window.__UMBRAL_INTERNALS__.invoke;
    Object.defineProperty(window, "__UMBRAL__", {
        value: Object.freeze({ core: Object.freeze({ invoke }) }),
        writable: false,
        configurable: false,
    });
})();)js";

// A configured window that cannot be made, or a failed setup hook.
[[noreturn]] void fail_setup(const ShellError& error) {
    // For example, a second window labelled "main" reports "Failed to setup app: a window labelled
    // `main` already exists".
    const std::string message = std::string(SETUP_FAILURE_TEXT) + shell_error_display_text(error);
    fail_with_message(message, SHELL_RUNTIME_MODULE);
}

WindowSpec window_spec(const WindowSettings& settings) {
    WindowSpec spec;
    spec.label = settings.label;
    spec.title = settings.title;
    spec.width = settings.width;
    spec.height = settings.height;
    spec.min_width = settings.min_width;
    spec.min_height = settings.min_height;
    spec.max_width = settings.max_width;
    spec.max_height = settings.max_height;
    spec.x = settings.x;
    spec.y = settings.y;
    spec.center = settings.center;
    spec.resizable = settings.resizable;
    spec.closable = settings.closable;
    spec.decorations = settings.decorations;
    spec.visible = settings.visible;
    spec.focus = settings.focus;
    spec.maximized = settings.maximized;
    spec.fullscreen = settings.fullscreen;
    spec.always_on_top = settings.always_on_top;
    spec.always_on_bottom = settings.always_on_bottom;
    spec.skip_taskbar = settings.skip_taskbar;
    spec.user_agent = settings.user_agent;
    spec.zoom_hotkeys_enabled = settings.zoom_hotkeys_enabled;
    // Absent means off, in every build: the developer tools are not the user's.
    spec.devtools = settings.devtools.value_or(false);
    spec.javascript_disabled = settings.javascript_disabled;
    return spec;
}

} // namespace

// router_ is given the members' permission authority and plugins, not the parameters, which have
// already been moved from.
ShellRuntime::ShellRuntime(std::shared_ptr<ShellBackend> backend, AppContext context,
                           std::vector<Plugin> plugins, SetupHook hook)
    : backend_(std::move(backend)), context_(std::move(context)), plugins_(std::move(plugins)),
      hook_(hook), router_(context_.permission_authority, plugins_) {}

// Windows whose settings have create set to false are skipped.
void ShellRuntime::loop_started() {
    for (const WindowSettings& settings : context_.config.app_settings.windows)
        if (settings.create)
            create_window(settings);
    // The setup hook may block the loop for a while; the web views start meanwhile.
    backend_->start_web_views();
    if (context_.assets)
        context_.assets->prepare_assets();
    // std::exchange clears hook_ before the call, so the hook runs at most once.
    if (const SetupHook hook = std::exchange(hook_, nullptr)) {
        ShellApp app(*this);
        // A hook error keeps only its message and ends the process through fail_setup.
        if (auto done = hook(app); !done)
            fail_setup(shell_errors::Setup{std::move(done).error().message});
    }
}

void ShellRuntime::create_window(const WindowSettings& settings) {
    // A second configured window with a taken label is fatal; it does not replace the first.
    if (windows_.find_webview_window(settings.label) != nullptr)
        fail_setup(shell_errors::WindowLabelTaken{settings.label});
    auto location = first_location(settings.url, context_.config.build_settings.frontend_location);
    if (!location)
        fail_setup(shell_errors::WindowCreation{settings.label, std::move(location).error()});

    WindowSpec spec = window_spec(settings);
    if (context_.window_icon) {
        const IconImage& icon = *context_.window_icon;
        spec.icon = WindowIconPixels{icon.bytes(), icon.width, icon.height};
    }
    // An explicit data directory wins. Otherwise the backend's user data folder is joined with the
    // app identifier, and if there is neither, the window cannot be made.
    if (settings.data_directory) {
        spec.data_directory = *settings.data_directory;
    } else if (auto folder = backend_->user_data_folder()) {
        spec.data_directory = join_path(*folder, context_.config.identifier);
    } else {
        fail_setup(shell_errors::WindowCreation{settings.label,
                                                "there is no user data folder for the web view"});
    }

    auto created = backend_->create_window(spec);
    if (!created)
        fail_setup(created.error());
    const BackendWindowId id = created.value();
    windows_.add(WindowRecord{settings.label, id, {settings.label}});
    // The scripts are injected before the first navigation, so they are in place on the first
    // page.
    inject_page_scripts(id);
    // The first location may be one that the web view cannot show; the window stays, as it would
    // with a page that does not load.
    (void)backend_->navigate(id, location.value());
}

void ShellRuntime::inject_page_scripts(BackendWindowId window) {
    // The bridge goes first because later scripts, such as GLOBAL_API_SCRIPT, read
    // window.__UMBRAL_INTERNALS__ as soon as they run.
    backend_->inject_script(window, bridge_script(backend_->page_transport()));
    if (context_.config.app_settings.inject_global_api) {
        backend_->inject_script(window, GLOBAL_API_SCRIPT);
        if (context_.global_api_scripts)
            for (const std::string_view script : *context_.global_api_scripts)
                backend_->inject_script(window, script);
    }
    for (const Plugin& plugin : plugins_)
        for (const std::string& script : plugin.page_scripts)
            backend_->inject_script(window, script);
}

void ShellRuntime::page_call(PageCall call) {
    // A call from a window that is no longer recorded gets an empty label, and the router still
    // answers it.
    const WindowRecord* window = windows_.find(call.window);
    const std::string label = window != nullptr ? window->label : std::string();
    const std::string origin = page_origin(call.page_url);
    PageReply reply = router_.answer(call.message, CallOrigin{label, label, origin});
    backend_->reply(call.id, std::move(reply));
}

void ShellRuntime::window_closed(BackendWindowId window) {
    windows_.remove(window);
}

// Writes the failure message, prefix followed by the display name, into a fixed stack buffer and
// passes it to fail_and_exit.
void fail_display_lost(std::string_view display, ReportContext context) noexcept {
    // Composed without the heap: this also runs in a memory-fault handler, which may have
    // interrupted the allocator itself.
    std::array<char, 256> message{};
    // The 35-byte prefix leaves 221 bytes of the 256-byte buffer, so a longer display name is cut.
    // No terminating NUL is needed because the view carries its own length.
    const std::size_t kept = std::min(display.size(), message.size() - DISPLAY_LOST_TEXT.size());
    std::memcpy(message.data(), DISPLAY_LOST_TEXT.data(), DISPLAY_LOST_TEXT.size());
    std::memcpy(message.data() + DISPLAY_LOST_TEXT.size(), display.data(), kept);
    fail_and_exit(std::string_view(message.data(), DISPLAY_LOST_TEXT.size() + kept),
                  SHELL_RUNTIME_MODULE, context);
}

// Only plain web-view windows are found. The returned ShellWindow holds a share of the backend and
// the window id, so it stays usable after the lookup.
std::optional<ShellWindow> find_shell_window(ShellApp& app, std::string_view label) {
    const WindowRecord* window = app.runtime().windows().find_webview_window(label);
    if (window == nullptr)
        return std::nullopt;
    return ShellWindow(app.runtime().backend(), window->id, window->label);
}

Status<ShellError> navigate_shell_window(ShellWindow& window, const ParsedUrl& url) {
    std::string address(url.href());
    // On the loop thread the navigation's result can be reported directly: a refusal for a window
    // that is gone becomes WindowClosed, and any other refusal becomes Navigation with the address
    // and the reason.
    if (window.backend_->on_loop_thread()) {
        auto navigated = window.backend_->navigate(window.id_, address);
        if (navigated)
            return Unit{};
        NavigationRefusal refusal = std::move(navigated).error();
        if (refusal.window_gone)
            return Err{shell_errors::WindowClosed{window.label_}};
        return Err{shell_errors::Navigation{window.label_, address, std::move(refusal.reason)}};
    }
    // The task holds its own copy of the backend pointer and takes the address by move. The task's
    // result is dropped, so success here means only that the request was queued.
    auto backend = window.backend_;
    const bool posted = backend->post([backend, id = window.id_, address = std::move(address)] {
        (void)backend->navigate(id, address);
    });
    if (!posted)
        return Err{shell_errors::EventLoopClosed{}};
    return Unit{};
}

} // namespace varnek
