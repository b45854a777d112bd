/*
 * Builds ordered JSON for the application context: app_context_json calls shell_config_json, which
 * calls window_settings_json for each window and the to_json overloads for the nested settings,
 * then product_info_json and the permission authority's own printer. Every value reaches the
 * output through to_json or put, so a field's JSON form follows only from its C++ type. Objects
 * keep insertion order, so keys appear in the order the put calls run. Enums print by name,
 * variants as an object whose key or "type" field names the alternative, and the window icon as
 * its size, byte count and a SHA-256 digest.
 */
#include "tests/context/context_json.hpp"

#include "src/context/permissions/permission_json.hpp"
#include "tests/context/sha256.hpp"

namespace varnek {
namespace {

using Json = nlohmann::ordered_json;

// One overload per value type, all declared before the templates that call them; put() leaves
// absent optionals out.
Json to_json(const WindowEffects& effects);
Json to_json(const SecuritySettings& s);
Json to_json(const TrayIconSettings& tray);
Json to_json(const FrontendLocation& location);
Json to_json(const LinuxPackageSettings& p);
Json to_json(const WebViewRuntimeInstall& install);
Json to_json(const BundleSettings& b);
Json to_json(const BuildSettings& b);
Json to_json(const PrereleaseIdentifier& identifier);
// The map overload is declared here as well, so that put() can reach it for map fields before its
// definition.
template <class K, class V>
Json to_json(const KeyedHashMap<K, V>& map);
Json to_json(bool value) {
    return value;
}
Json to_json(double value) {
    return value;
}
// Needed: without it a std::uint8_t converts equally well to bool and to double and the call is
// ambiguous; with it bytes print as numbers.
Json to_json(std::uint8_t value) {
    return value;
}
Json to_json(const std::string& text) {
    return text;
}
// Copied into a std::string, which the JSON value then owns.
Json to_json(std::string_view text) {
    return std::string(text);
}
Json to_json(const Path& path) {
    return path.generic_string();
}
Json to_json(const ParsedUrl& url) {
    return std::string(url.href());
}
Json to_json(const LogicalSize& size) {
    return {{"width", size.width}, {"height", size.height}};
}
Json to_json(const LogicalPosition& p) {
    return {{"x", p.x}, {"y", p.y}};
}
// A four-element array in red, green, blue, alpha order.
Json to_json(const Color& c) {
    return Json::array({c.red, c.green, c.blue, c.alpha});
}
// Any value other than Light prints as Dark.
Json to_json(Theme theme) {
    return theme == Theme::Light ? "Light" : "Dark";
}
Json to_json(TitleBarStyle style) {
    // Indexed by the enumerator's integer value: 0 prints Visible, 1 Transparent, 2 Overlay, so
    // this list follows the values, not the names.
    constexpr const char* names[] = {"Visible", "Transparent", "Overlay"};
    return names[static_cast<int>(style)];
}
Json to_json(BackgroundThrottling throttling) {
    // Same indexing: 0 Disabled, 1 Suspend, 2 Throttle.
    constexpr const char* names[] = {"Disabled", "Suspend", "Throttle"};
    return names[static_cast<int>(throttling)];
}
Json to_json(ScrollBarStyle style) {
    // Any value other than Default prints as FluentOverlay.
    return style == ScrollBarStyle::Default ? "Default" : "FluentOverlay";
}
Json to_json(const WindowUrl& url) {
    // An app path prints as {"app": path}; otherwise the variant is read as ExternalUrl and prints
    // as {"external": url}.
    if (const auto* app = std::get_if<AppPath>(&url))
        return {{"app", to_json(app->path)}};
    return {{"external", to_json(std::get<ExternalUrl>(url).url)}};
}
// Declared only, so that the array overload below and put() can call it before it is defined after
// WindowEffects.
template <class T>
Json to_json(const std::vector<T>& list);
template <class A, class B>
Json to_json(const std::pair<A, B>& pair) {
    return Json::array({to_json(pair.first), to_json(pair.second)});
}
// Copies the bytes into a vector and reuses the vector overload, so {1, 2, 3} prints as [1, 2, 3].
template <std::size_t N>
Json to_json(const std::array<std::uint8_t, N>& bytes) {
    return to_json(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Assigns through operator[], so a repeated key overwrites the earlier value yet keeps its first
// position in the ordered object.
template <class T>
void put(Json& object, std::string_view key, const T& value) {
    object[std::string(key)] = to_json(value);
}
// Chosen over the general put for a std::optional, being more specialised; an empty optional adds
// no key at all rather than null.
template <class T>
void put(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value)
        put(object, key, *value);
}

Json to_json(const WindowEffects& effects) {
    // Starts as an object, so that a value with every field absent prints as {} rather than null,
    // which a default Json would be.
    Json json = Json::object();
    put(json, "effects", effects.effects);
    put(json, "state", effects.state);
    put(json, "radius", effects.radius);
    put(json, "color", effects.color);
    return json;
}

template <class T>
Json to_json(const std::vector<T>& list) {
    Json json = Json::array();
    for (const T& item : list)
        json.push_back(to_json(item));
    return json;
}

// Each key goes through to_json and is read back as a string, so get throws when a key's JSON is
// not a string; values are assigned through nlohmann's own conversion, not to_json, in the map's
// iteration order.
template <class K, class V>
Json to_json(const KeyedHashMap<K, V>& map) {
    Json json = Json::object();
    for (const auto& [key, value] : map)
        json[to_json(key).template get<std::string>()] = value;
    return json;
}

Json to_json(const SecuritySettings& s) {
    Json json = Json::object();
    put(json, "csp", s.csp);
    put(json, "devCsp", s.dev_csp);
    put(json, "headers", s.headers);
    put(json, "capabilities", s.capabilities);
    // assetProtocol and pattern are written whatever their values; pattern prints isolation with
    // its folder and any other alternative as brownfield.
    json["assetProtocol"] = {{"enable", s.asset_protocol.enable},
                             {"scope", to_json(s.asset_protocol.scope)}};
    if (const auto* isolation = std::get_if<IsolationPattern>(&s.pattern))
        json["pattern"] = {{"use", "isolation"}, {"dir", to_json(isolation->dir)}};
    else
        json["pattern"] = {{"use", "brownfield"}};
    put(json, "freezePrototype", s.freeze_prototype);
    return json;
}

Json to_json(const TrayIconSettings& tray) {
    Json json = Json::object();
    put(json, "id", tray.id);
    put(json, "iconPath", tray.icon_path);
    put(json, "iconAsTemplate", tray.icon_as_template);
    put(json, "tooltip", tray.tooltip);
    return json;
}

Json to_json(const FrontendLocation& location) {
    // Tried in order: url, then folder; anything else is read as the files alternative.
    if (const auto* url = std::get_if<FrontendUrl>(&location))
        return {{"url", to_json(url->url)}};
    if (const auto* folder = std::get_if<FrontendFolder>(&location))
        return {{"folder", to_json(folder->folder)}};
    return {{"files", to_json(std::get<FrontendFiles>(location).files)}};
}

Json to_json(const LinuxPackageSettings& p) {
    Json json = Json::object();
    put(json, "depends", p.depends);
    put(json, "recommends", p.recommends);
    put(json, "provides", p.provides);
    put(json, "conflicts", p.conflicts);
    put(json, "files", p.files);
    put(json, "desktopTemplate", p.desktop_template);
    put(json, "section", p.section);
    put(json, "priority", p.priority);
    put(json, "release", p.release);
    put(json, "changelog", p.changelog);
    put(json, "bundleMediaFramework", p.bundle_media_framework);
    return json;
}

Json to_json(const WebViewRuntimeInstall& install) {
    // if constexpr picks the JSON shape per alternative at compile time; the final branch covers
    // the one remaining alternative as offlineInstaller, and each form but skip and fixedRuntime
    // carries silent.
    return std::visit(
        [](const auto& kind) -> Json {
            using Kind = std::remove_cvref_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, RuntimeFixed>)
                return {{"type", "fixedRuntime"}, {"path", to_json(kind.path)}};
            else if constexpr (std::is_same_v<Kind, RuntimeSkip>)
                return {{"type", "skip"}};
            else if constexpr (std::is_same_v<Kind, RuntimeDownloadBootstrapper>)
                return {{"type", "downloadBootstrapper"}, {"silent", kind.silent}};
            else if constexpr (std::is_same_v<Kind, RuntimeEmbedBootstrapper>)
                return {{"type", "embedBootstrapper"}, {"silent", kind.silent}};
            else
                return {{"type", "offlineInstaller"}, {"silent", kind.silent}};
        },
        install);
}

Json to_json(const BundleSettings& b) {
    Json json = Json::object();
    put(json, "active", b.active);
    put(json, "bundleIcons", b.bundle_icons);
    put(json, "publisher", b.publisher);
    put(json, "homepage", b.homepage);
    put(json, "copyright", b.copyright);
    put(json, "category", b.category);
    put(json, "shortDescription", b.short_description);
    put(json, "longDescription", b.long_description);
    put(json, "externalBinaries", b.external_binaries);

    const LinuxBundleSettings& linux_settings = b.linux_settings;
    // All three Linux package kinds are written as keys whatever their contents.
    json["linuxSettings"] = {{"deb", to_json(linux_settings.deb)},
                             {"rpm", to_json(linux_settings.rpm)},
                             {"appImage", to_json(linux_settings.app_image)}};

    // Each platform block is built apart and then stored, so it appears even when all its fields
    // are absent, as {}.
    Json macos = Json::object();
    put(macos, "frameworks", b.macos_settings.frameworks);
    put(macos, "files", b.macos_settings.files);
    put(macos, "minimumSystemVersion", b.macos_settings.minimum_system_version);
    put(macos, "signingIdentity", b.macos_settings.signing_identity);
    put(macos, "entitlements", b.macos_settings.entitlements);
    put(macos, "hardenedRuntime", b.macos_settings.hardened_runtime);
    json["macosSettings"] = std::move(macos);

    Json ios = Json::object();
    put(ios, "frameworks", b.ios_settings.frameworks);
    put(ios, "developmentTeam", b.ios_settings.development_team);
    put(ios, "minimumSystemVersion", b.ios_settings.minimum_system_version);
    json["iosSettings"] = std::move(ios);

    Json windows = Json::object();
    put(windows, "webViewRuntimeInstall", b.windows_settings.web_view_runtime_install);
    put(windows, "certificateThumbprint", b.windows_settings.certificate_thumbprint);
    put(windows, "timestampUrl", b.windows_settings.timestamp_url);
    put(windows, "allowDowngrades", b.windows_settings.allow_downgrades);
    json["windowsSettings"] = std::move(windows);
    return json;
}

Json to_json(const BuildSettings& b) {
    Json json = Json::object();
    put(json, "runner", b.runner);
    put(json, "devServerUrl", b.dev_server_url);
    put(json, "frontendLocation", b.frontend_location);
    put(json, "beforeDevCommand", b.before_dev_command);
    put(json, "beforeBuildCommand", b.before_build_command);
    put(json, "beforeBundleCommand", b.before_bundle_command);
    put(json, "features", b.features);
    put(json, "additionalWatchFolders", b.additional_watch_folders);
    put(json, "removeUnusedCommands", b.remove_unused_commands);
    return json;
}

Json to_json(const PrereleaseIdentifier& identifier) {
    // A numeric identifier prints as a JSON number and a textual one as a string, so 1 and "alpha"
    // keep their kinds.
    if (const auto* number = std::get_if<std::uint64_t>(&identifier.value))
        return *number;
    return std::get<std::string>(identifier.value);
}

} // namespace

Json window_settings_json(const WindowSettings& window) {
    Json json = Json::object();
    // for_each_window_key hands each key with its name and a member pointer; put picks the
    // optional or plain overload from the member's type, and keys follow the order the keys are
    // visited in.
    for_each_window_key([&](const auto& key) { put(json, key.name, window.*key.member); });
    return json;
}

Json shell_config_json(const ShellConfig& config) {
    Json json = Json::object();
    put(json, "schema", config.schema);
    put(json, "productName", config.product_name);
    put(json, "mainBinaryName", config.main_binary_name);
    put(json, "version", config.version);
    put(json, "identifier", config.identifier);

    const AppSettings& app = config.app_settings;
    // windows is always written, as [] when there are none.
    Json windows = Json::array();
    for (const WindowSettings& window : app.windows)
        windows.push_back(window_settings_json(window));
    Json app_json = Json::object();
    app_json["windows"] = std::move(windows);
    app_json["securitySettings"] = to_json(app.security_settings);
    put(app_json, "trayIconSettings", app.tray_icon_settings);
    put(app_json, "injectGlobalApi", app.inject_global_api);
    put(app_json, "macosPrivateApi", app.macos_private_api);
    put(app_json, "linuxAppId", app.linux_app_id);
    json["appSettings"] = std::move(app_json);
    json["buildSettings"] = to_json(config.build_settings);
    json["bundleSettings"] = to_json(config.bundle_settings);
    put(json, "pluginSettings", config.plugin_settings);
    return json;
}

Json product_info_json(const ProductInfo& info) {
    // The version is nested as an object of its parts; authors, description and package name are
    // copied into std::string before insertion.
    return {
        {"name", info.name},
        {"version",
         {{"major", info.version.major},
          {"minor", info.version.minor},
          {"patch", info.version.patch},
          {"pre", to_json(info.version.pre)},
          {"build", to_json(info.version.build)}}},
        {"authors", std::string(info.authors)},
        {"description", std::string(info.description)},
        {"package_name", std::string(info.package_name)},
    };
}

Json app_context_json(const AppContext& context) {
    Json json = Json::object();
    json["config"] = shell_config_json(context.config);
    json["product_info"] = product_info_json(context.product_info);
    put(json, "app_icon", context.app_icon);
    // The icon is summed up by its size, byte count and SHA-256 hex of its bytes instead of
    // printing every byte.
    if (const auto& icon = context.window_icon) {
        json["window_icon"] = {{"width", icon->width},
                               {"height", icon->height},
                               {"bytes", icon->bytes().size()},
                               {"sha256", sha256_hex(icon->bytes())}};
    }
    json["permission_authority"] = permission_authority_json(context.permission_authority);
    // The assets key appears only when the context has an asset source; the paths are in the order
    // list_assets reports them.
    if (context.assets) {
        Json listed = Json::array();
        context.assets->list_assets(
            [&](const AssetEntry& entry) { listed.push_back(std::string(entry.path)); });
        json["assets"] = std::move(listed);
    }
    // The last key, left out when the scripts are absent.
    put(json, "global_api_scripts", context.global_api_scripts);
    return json;
}

} // namespace varnek
