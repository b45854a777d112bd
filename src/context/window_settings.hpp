/*
 * Describes one window of the configuration record as WindowSettings, whose member initialisers
 * give the window shell's defaults, along with small value types for its URL, sizes, colours and
 * effects. WINDOW_SETTINGS_KEYS pairs each camel-case key name with a pointer to the member that
 * holds it, in the same order as the members are declared. for_each_window_key hands every pair to
 * a visitor in that order, so code that reads or writes window settings can handle each key with
 * its member's own type. Every record compares with defaulted, member-by-member equality.
 */
#pragma once

// One window entry of the configuration record: the window shell's 57 window-setting keys, in
// their order. Member initialisers are the window shell's defaults.

#include "platform/os/paths.hpp"
#include "platform/url/url.hpp"
#include "src/context/names.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

namespace varnek {

// A path of a page inside the application, resolved against the frontend location.
struct AppPath {
    // A page path inside the app; the variant alternative, not the text, tells it apart from an
    // external URL.
    Path path{};
    friend bool operator==(const AppPath&, const AppPath&) = default;
};
struct ExternalUrl {
    ParsedUrl url{};
    friend bool operator==(const ExternalUrl&, const ExternalUrl&) = default;
};
using WindowUrl = std::variant<AppPath, ExternalUrl>;

struct LogicalSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};
struct LogicalPosition {
    double x = 0;
    double y = 0;
    friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    // Alpha defaults to 255, the top of the byte range, while the colour channels default to 0.
    std::uint8_t alpha = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// Each enum is stored in a single byte. Theme and background throttling are optional members, so
// absent stays distinct from Light or Disabled.
enum class Theme : std::uint8_t { Light, Dark };
enum class TitleBarStyle : std::uint8_t { Visible, Transparent, Overlay };
enum class BackgroundThrottling : std::uint8_t { Disabled, Suspend, Throttle };
enum class ScrollBarStyle : std::uint8_t { Default, FluentOverlay };

struct WindowEffects {
    std::vector<std::string> effects{};
    std::optional<std::string> state{};
    std::optional<double> radius{};
    std::optional<Color> color{};
    friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

// The default title is the shell's own name, SHELL_NAME from names.hpp.
inline constexpr std::string_view SHELL_DEFAULT_WINDOW_TITLE = SHELL_NAME;

struct WindowSettings {
    std::string label = "main";
    bool create = true;
    // The default URL is the in-app path index.html, held as an AppPath and not as an external
    // URL.
    WindowUrl url = AppPath{path_from_text("index.html")};
    std::optional<std::string> user_agent{};
    bool drag_drop_enabled = true;
    bool center = false;
    // x and y are unset by default, which is distinct from an explicit position of 0.
    std::optional<double> x{};
    std::optional<double> y{};
    // 800 by 600 by default; the min and max bounds are unset, which is distinct from zero.
    double width = 800;
    double height = 600;
    std::optional<double> min_width{};
    std::optional<double> min_height{};
    std::optional<double> max_width{};
    std::optional<double> max_height{};
    std::optional<LogicalSize> prevent_overflow{}; // margin kept free on the screen's edges
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title{SHELL_DEFAULT_WINDOW_TITLE};
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_classname{};
    std::optional<Theme> theme{};
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    std::optional<LogicalPosition> traffic_light_position{};
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier{};
    std::optional<std::string> additional_browser_args{};
    bool shadow = true;
    // An absent value differs from present effects with an empty list.
    std::optional<WindowEffects> window_effects{};
    bool incognito = false;
    std::optional<std::string> parent{}; // label of the parent window
    std::optional<ParsedUrl> proxy_url{};
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    // Three states: absent, true and false.
    std::optional<bool> devtools{};
    std::optional<Color> background_color{};
    std::optional<BackgroundThrottling> background_throttling{};
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<Path> data_directory{};
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier{};
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
    // Defaulted, so a new member is compared automatically, but it still needs a key in
    // WINDOW_SETTINGS_KEYS to be visited.
    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// One window-setting key: its camel-case name and the member that holds it.
template <class T>
struct WindowKey {
    // The key name as written in the configuration, for example "dragDropEnabled" for
    // drag_drop_enabled.
    std::string_view name;
    // T is the member's own type, so settings.*member yields a reference of that type.
    T WindowSettings::*member;
};

// Deduces T from the member pointer, so make_tuple gets a differently typed WindowKey for each
// member and the tuple holds them all without a common base type.
template <class T>
constexpr WindowKey<T> window_key(std::string_view name, T WindowSettings::*member) {
    return {name, member};
}

// The window shell's 57 keys, in their order.
inline constexpr auto WINDOW_SETTINGS_KEYS = std::make_tuple(
    window_key("label", &WindowSettings::label), window_key("create", &WindowSettings::create),
    window_key("url", &WindowSettings::url), window_key("userAgent", &WindowSettings::user_agent),
    window_key("dragDropEnabled", &WindowSettings::drag_drop_enabled),
    window_key("center", &WindowSettings::center), window_key("x", &WindowSettings::x),
    window_key("y", &WindowSettings::y), window_key("width", &WindowSettings::width),
    window_key("height", &WindowSettings::height),
    window_key("minWidth", &WindowSettings::min_width),
    window_key("minHeight", &WindowSettings::min_height),
    window_key("maxWidth", &WindowSettings::max_width),
    window_key("maxHeight", &WindowSettings::max_height),
    window_key("preventOverflow", &WindowSettings::prevent_overflow),
    window_key("resizable", &WindowSettings::resizable),
    window_key("maximizable", &WindowSettings::maximizable),
    window_key("minimizable", &WindowSettings::minimizable),
    window_key("closable", &WindowSettings::closable), window_key("title", &WindowSettings::title),
    window_key("fullscreen", &WindowSettings::fullscreen),
    window_key("focus", &WindowSettings::focus),
    window_key("focusable", &WindowSettings::focusable),
    window_key("transparent", &WindowSettings::transparent),
    window_key("maximized", &WindowSettings::maximized),
    window_key("visible", &WindowSettings::visible),
    window_key("decorations", &WindowSettings::decorations),
    window_key("alwaysOnBottom", &WindowSettings::always_on_bottom),
    window_key("alwaysOnTop", &WindowSettings::always_on_top),
    window_key("visibleOnAllWorkspaces", &WindowSettings::visible_on_all_workspaces),
    window_key("contentProtected", &WindowSettings::content_protected),
    window_key("skipTaskbar", &WindowSettings::skip_taskbar),
    window_key("windowClassname", &WindowSettings::window_classname),
    window_key("theme", &WindowSettings::theme),
    window_key("titleBarStyle", &WindowSettings::title_bar_style),
    window_key("trafficLightPosition", &WindowSettings::traffic_light_position),
    window_key("hiddenTitle", &WindowSettings::hidden_title),
    window_key("acceptFirstMouse", &WindowSettings::accept_first_mouse),
    window_key("tabbingIdentifier", &WindowSettings::tabbing_identifier),
    window_key("additionalBrowserArgs", &WindowSettings::additional_browser_args),
    window_key("shadow", &WindowSettings::shadow),
    window_key("windowEffects", &WindowSettings::window_effects),
    window_key("incognito", &WindowSettings::incognito),
    window_key("parent", &WindowSettings::parent),
    window_key("proxyUrl", &WindowSettings::proxy_url),
    window_key("zoomHotkeysEnabled", &WindowSettings::zoom_hotkeys_enabled),
    window_key("browserExtensionsEnabled", &WindowSettings::browser_extensions_enabled),
    window_key("useHttpsScheme", &WindowSettings::use_https_scheme),
    window_key("devtools", &WindowSettings::devtools),
    window_key("backgroundColor", &WindowSettings::background_color),
    window_key("backgroundThrottling", &WindowSettings::background_throttling),
    window_key("javascriptDisabled", &WindowSettings::javascript_disabled),
    window_key("allowLinkPreview", &WindowSettings::allow_link_preview),
    window_key("disableInputAccessoryView", &WindowSettings::disable_input_accessory_view),
    window_key("dataDirectory", &WindowSettings::data_directory),
    window_key("dataStoreIdentifier", &WindowSettings::data_store_identifier),
    window_key("scrollBarStyle", &WindowSettings::scroll_bar_style));

// Calls visit(key) for each key in order.
template <class Visit>
void for_each_window_key(Visit&& visit) {
    // A comma fold, expanded at compile time, calls visit once per key in tuple order. visit must
    // therefore accept every WindowKey<T> in the tuple, usually as a generic lambda; for example,
    // the first call receives the "label" key as WindowKey<std::string>.
    std::apply([&](const auto&... key) { (visit(key), ...); }, WINDOW_SETTINGS_KEYS);
}

} // namespace varnek
