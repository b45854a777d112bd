// The window shell's own command areas, as command lists and default sets.

#include "src/context/permissions/pair_groups.hpp"

#include <array>
#include <string_view>

namespace varnek {
namespace {

using Names = std::string_view;

// Holds one "core:…:default" name for each of the nine area tables below, kept in stored order.
constexpr std::array<Names, 9> CORE_DEFAULT = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default",
};

// Must stay in ascending byte order, as PairGroupTable requires. Underscores and hyphens both sort
// before lowercase letters, so the stems keep this order.
constexpr std::array<Names, 14> APP_COMMANDS = {
    "app_hide",
    "app_show",
    "bundle_type",
    "default_window_icon",
    "fetch_data_store_identifiers",
    "identifier",
    "name",
    "register_listener",
    "remove_data_store",
    "remove_listener",
    "set_app_theme",
    "set_dock_visibility",
    "umbral_version", // the window shell's own version
    "version",
};
// Holds 7 of the 14 app commands, allow side only. The identifiers use the stem form, so
// "umbral_version" appears as "allow-umbral-version". The order here is kept as given, not sorted.
constexpr std::array<Names, 7> APP_DEFAULT = {
    "allow-version",         "allow-name",        "allow-umbral-version",
    "allow-identifier",      "allow-bundle-type", "allow-register-listener",
    "allow-remove-listener",
};

// "emit" comes before "emit_to" because a prefix sorts first.
constexpr std::array<Names, 4> EVENT_COMMANDS = {"emit", "emit_to", "listen", "unlisten"};
// Allows all four event commands by default.
constexpr std::array<Names, 4> EVENT_DEFAULT = {"allow-listen", "allow-unlisten", "allow-emit",
                                                "allow-emit-to"};

// Lists the image commands in ascending order.
constexpr std::array<Names, 5> IMAGE_COMMANDS = {"from_bytes", "from_path", "new", "rgba", "size"};
// Allows all five image commands by default, in a different order from the command list.
constexpr std::array<Names, 5> IMAGE_DEFAULT = {"allow-new", "allow-from-bytes", "allow-from-path",
                                                "allow-rgba", "allow-size"};

// "set_as_window_menu" sorts before "set_as_windows_menu_for_nsapp" because '_' is below 's'.
constexpr std::array<Names, 22> MENU_COMMANDS = {
    "append",
    "create_default",
    "get",
    "insert",
    "is_checked",
    "is_enabled",
    "items",
    "new",
    "popup",
    "prepend",
    "remove",
    "remove_at",
    "set_accelerator",
    "set_as_app_menu",
    "set_as_help_menu_for_nsapp",
    "set_as_window_menu",
    "set_as_windows_menu_for_nsapp",
    "set_checked",
    "set_enabled",
    "set_icon",
    "set_text",
    "text",
};
// Allows all 22 menu commands by default; none is left deny-only.
constexpr std::array<Names, 22> MENU_DEFAULT = {
    "allow-new",
    "allow-append",
    "allow-prepend",
    "allow-insert",
    "allow-remove",
    "allow-remove-at",
    "allow-items",
    "allow-get",
    "allow-popup",
    "allow-create-default",
    "allow-set-as-app-menu",
    "allow-set-as-window-menu",
    "allow-text",
    "allow-set-text",
    "allow-is-enabled",
    "allow-set-enabled",
    "allow-set-accelerator",
    "allow-set-as-windows-menu-for-nsapp",
    "allow-set-as-help-menu-for-nsapp",
    "allow-is-checked",
    "allow-set-checked",
    "allow-set-icon",
};

// Lists the path commands in ascending order.
constexpr std::array<Names, 8> PATH_COMMANDS = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory",
};
// Allows all eight path commands by default.
constexpr std::array<Names, 8> PATH_DEFAULT = {
    "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
    "allow-dirname",           "allow-extname", "allow-basename",  "allow-is-absolute",
};

// Holds a single command, which gives just the pair "allow-close" and "deny-close".
constexpr std::array<Names, 1> RESOURCES_COMMANDS = {"close"};
// Allows the only resources command by default.
constexpr std::array<Names, 1> RESOURCES_DEFAULT = {"allow-close"};

// "set_icon" comes before "set_icon_as_template" because a prefix sorts first.
constexpr std::array<Names, 11> TRAY_COMMANDS = {
    "get_by_id",
    "new",
    "remove_by_id",
    "set_icon",
    "set_icon_as_template",
    "set_menu",
    "set_show_menu_on_left_click",
    "set_temp_dir_path",
    "set_title",
    "set_tooltip",
    "set_visible",
};
// Allows all eleven tray commands by default.
constexpr std::array<Names, 11> TRAY_DEFAULT = {
    "allow-new",
    "allow-get-by-id",
    "allow-remove-by-id",
    "allow-set-icon",
    "allow-set-menu",
    "allow-set-tooltip",
    "allow-set-title",
    "allow-set-visible",
    "allow-set-temp-dir-path",
    "allow-set-icon-as-template",
    "allow-set-show-menu-on-left-click",
};

// "webview_*" names sort after every "set_*" name, so they close the list.
constexpr std::array<Names, 18> WEBVIEW_COMMANDS = {
    "clear_all_browsing_data",
    "create_webview",
    "create_webview_window",
    "get_all_webviews",
    "internal_toggle_devtools",
    "print",
    "reparent",
    "set_webview_auto_resize",
    "set_webview_background_color",
    "set_webview_focus",
    "set_webview_position",
    "set_webview_size",
    "set_webview_zoom",
    "webview_close",
    "webview_hide",
    "webview_position",
    "webview_show",
    "webview_size",
};
// Allows only 4 of the 18 webview commands: three queries plus "internal_toggle_devtools". The
// rest have their pair permissions but are not in the default set.
constexpr std::array<Names, 4> WEBVIEW_DEFAULT = {
    "allow-get-all-webviews",
    "allow-webview-position",
    "allow-webview-size",
    "allow-internal-toggle-devtools",
};

// "set_max_size" comes before "set_maximizable" because '_' is below 'i'. The same holds for the
// "set_min_*" pair.
constexpr std::array<Names, 76> WINDOW_COMMANDS = {
    "available_monitors",
    "center",
    "close",
    "create",
    "current_monitor",
    "cursor_position",
    "destroy",
    "get_all_windows",
    "hide",
    "inner_position",
    "inner_size",
    "internal_toggle_maximize",
    "is_always_on_top",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_maximizable",
    "is_maximized",
    "is_minimizable",
    "is_minimized",
    "is_resizable",
    "is_visible",
    "maximize",
    "minimize",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "request_user_attention",
    "scale_factor",
    "set_always_on_bottom",
    "set_always_on_top",
    "set_background_color",
    "set_badge_count",
    "set_badge_label",
    "set_closable",
    "set_content_protected",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_focusable",
    "set_fullscreen",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximizable",
    "set_min_size",
    "set_minimizable",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_simple_fullscreen",
    "set_size",
    "set_size_constraints",
    "set_skip_taskbar",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_visible_on_all_workspaces",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "theme",
    "title",
    "toggle_maximize",
    "unmaximize",
    "unminimize",
};
// Allows 26 of the 76 window commands: the queries plus "internal_toggle_maximize". No command
// that changes the window is in the default set.
constexpr std::array<Names, 26> WINDOW_DEFAULT = {
    "allow-get-all-windows",    "allow-scale-factor",
    "allow-inner-position",     "allow-outer-position",
    "allow-inner-size",         "allow-outer-size",
    "allow-is-fullscreen",      "allow-is-minimized",
    "allow-is-maximized",       "allow-is-focused",
    "allow-is-decorated",       "allow-is-resizable",
    "allow-is-maximizable",     "allow-is-minimizable",
    "allow-is-closable",        "allow-is-visible",
    "allow-is-enabled",         "allow-title",
    "allow-current-monitor",    "allow-primary-monitor",
    "allow-monitor-from-point", "allow-available-monitors",
    "allow-cursor-position",    "allow-theme",
    "allow-is-always-on-top",   "allow-internal-toggle-maximize",
};

} // namespace

// Each table views two of the arrays above as spans. The arrays live at namespace scope with
// static storage, so the spans stay valid for the whole run.
const PairGroupTable CORE_APP_GROUP{APP_COMMANDS, APP_DEFAULT};
const PairGroupTable CORE_EVENT_GROUP{EVENT_COMMANDS, EVENT_DEFAULT};
const PairGroupTable CORE_IMAGE_GROUP{IMAGE_COMMANDS, IMAGE_DEFAULT};
const PairGroupTable CORE_MENU_GROUP{MENU_COMMANDS, MENU_DEFAULT};
const PairGroupTable CORE_PATH_GROUP{PATH_COMMANDS, PATH_DEFAULT};
const PairGroupTable CORE_RESOURCES_GROUP{RESOURCES_COMMANDS, RESOURCES_DEFAULT};
const PairGroupTable CORE_TRAY_GROUP{TRAY_COMMANDS, TRAY_DEFAULT};
const PairGroupTable CORE_WEBVIEW_GROUP{WEBVIEW_COMMANDS, WEBVIEW_DEFAULT};
const PairGroupTable CORE_WINDOW_GROUP{WINDOW_COMMANDS, WINDOW_DEFAULT};

// Sets only the default bundle, from CORE_DEFAULT. No rules or sets are added, and the area tables
// are not read here.
PermissionManifest build_core_group() {
    PermissionManifest manifest;
    manifest.default_bundle = default_bundle_of(CORE_DEFAULT);
    return manifest;
}

} // namespace varnek
