#pragma once

// One window entry of the configuration record: the window shell's 57 window-setting keys, in
// their order. Member initialisers are the window shell's defaults.

#include "platform/os/paths.hpp"
#include "platform/url/url.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace varnek {

// A path of a page inside the application, resolved against the frontend location.
struct AppPath {
    Path path;
};
struct ExternalUrl {
    ParsedUrl url;
};
using WindowUrl = std::variant<AppPath, ExternalUrl>;

struct LogicalSize {
    double width = 0;
    double height = 0;
};
struct LogicalPosition {
    double x = 0;
    double y = 0;
};
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
};

enum class Theme : std::uint8_t { Light, Dark };
enum class TitleBarStyle : std::uint8_t { Visible, Transparent, Overlay };
enum class BackgroundThrottling : std::uint8_t { Disabled, Suspend, Throttle };
enum class ScrollBarStyle : std::uint8_t { Default, FluentOverlay };

struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<std::string> state;
    std::optional<double> radius;
    std::optional<Color> color;
};

inline constexpr std::string_view SHELL_DEFAULT_WINDOW_TITLE = "Umbral";

struct WindowSettings {
    std::string label = "main";
    bool create = true;
    WindowUrl url = AppPath{path_from_text("index.html")};
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<LogicalSize> prevent_overflow; // margin kept free on the screen's edges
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
    std::optional<std::string> window_classname;
    std::optional<Theme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    std::optional<LogicalPosition> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<WindowEffects> window_effects;
    bool incognito = false;
    std::optional<std::string> parent; // label of the parent window
    std::optional<ParsedUrl> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    std::optional<bool> devtools;
    std::optional<Color> background_color;
    std::optional<BackgroundThrottling> background_throttling;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<Path> data_directory;
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
};

// Calls visit(key, member) for each of the 57 keys in their order, with the camel-case key.
template <class Settings, class Visit>
requires std::is_same_v<std::remove_const_t<Settings>, WindowSettings>
void visit_window_settings(Settings& w, Visit&& visit) {
    visit("label", w.label);
    visit("create", w.create);
    visit("url", w.url);
    visit("userAgent", w.user_agent);
    visit("dragDropEnabled", w.drag_drop_enabled);
    visit("center", w.center);
    visit("x", w.x);
    visit("y", w.y);
    visit("width", w.width);
    visit("height", w.height);
    visit("minWidth", w.min_width);
    visit("minHeight", w.min_height);
    visit("maxWidth", w.max_width);
    visit("maxHeight", w.max_height);
    visit("preventOverflow", w.prevent_overflow);
    visit("resizable", w.resizable);
    visit("maximizable", w.maximizable);
    visit("minimizable", w.minimizable);
    visit("closable", w.closable);
    visit("title", w.title);
    visit("fullscreen", w.fullscreen);
    visit("focus", w.focus);
    visit("focusable", w.focusable);
    visit("transparent", w.transparent);
    visit("maximized", w.maximized);
    visit("visible", w.visible);
    visit("decorations", w.decorations);
    visit("alwaysOnBottom", w.always_on_bottom);
    visit("alwaysOnTop", w.always_on_top);
    visit("visibleOnAllWorkspaces", w.visible_on_all_workspaces);
    visit("contentProtected", w.content_protected);
    visit("skipTaskbar", w.skip_taskbar);
    visit("windowClassname", w.window_classname);
    visit("theme", w.theme);
    visit("titleBarStyle", w.title_bar_style);
    visit("trafficLightPosition", w.traffic_light_position);
    visit("hiddenTitle", w.hidden_title);
    visit("acceptFirstMouse", w.accept_first_mouse);
    visit("tabbingIdentifier", w.tabbing_identifier);
    visit("additionalBrowserArgs", w.additional_browser_args);
    visit("shadow", w.shadow);
    visit("windowEffects", w.window_effects);
    visit("incognito", w.incognito);
    visit("parent", w.parent);
    visit("proxyUrl", w.proxy_url);
    visit("zoomHotkeysEnabled", w.zoom_hotkeys_enabled);
    visit("browserExtensionsEnabled", w.browser_extensions_enabled);
    visit("useHttpsScheme", w.use_https_scheme);
    visit("devtools", w.devtools);
    visit("backgroundColor", w.background_color);
    visit("backgroundThrottling", w.background_throttling);
    visit("javascriptDisabled", w.javascript_disabled);
    visit("allowLinkPreview", w.allow_link_preview);
    visit("disableInputAccessoryView", w.disable_input_accessory_view);
    visit("dataDirectory", w.data_directory);
    visit("dataStoreIdentifier", w.data_store_identifier);
    visit("scrollBarStyle", w.scroll_bar_style);
}

} // namespace varnek
