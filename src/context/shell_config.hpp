/*
 * Plain data records for the configuration the window shell starts with; every member has a
 * default, so a value-initialised ShellConfig is complete. ShellConfig nests the app, build and
 * bundle settings and keeps plugin settings as free-form JSON values. Where the choices carry
 * different data, variants hold them: the page pattern, and the place the frontend files come
 * from.
 */
#pragma once

// The configuration record that the window shell is started with.

#include "platform/os/paths.hpp"
#include "platform/url/url.hpp"
#include "src/context/bundle_settings.hpp"
#include "src/context/hash_seed.hpp"
#include "src/context/window_settings.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace varnek {

// A plugin's settings, shaped like a JSON value.
using JsonLikeValue = nlohmann::json;

struct AssetProtocolSettings {
    bool enable = false;
    std::vector<std::string> scope{};
};

// The page pattern: pages talk to the shell directly, or through an isolating frame.
struct BrownfieldPattern {};
struct IsolationPattern {
    Path dir{};
};
using PagePattern = std::variant<BrownfieldPattern, IsolationPattern>;

struct SecuritySettings {
    std::optional<std::string> csp{};
    std::optional<std::string> dev_csp{};
    // Absent headers and an empty list are distinct, and a vector of pairs keeps the stored order
    // and allows a name to repeat.
    std::optional<std::vector<std::pair<std::string, std::string>>> headers{};
    std::vector<std::string> capabilities{};
    AssetProtocolSettings asset_protocol{};
    // Defaults to the direct pattern; only the isolating pattern carries a folder.
    PagePattern pattern = BrownfieldPattern{};
    bool freeze_prototype = false;
};

struct TrayIconSettings {
    std::optional<std::string> id{};
    Path icon_path{};
    bool icon_as_template = false;
    std::optional<std::string> tooltip{};
};

struct AppSettings {
    std::vector<WindowSettings> windows{};
    SecuritySettings security_settings{};
    std::optional<TrayIconSettings> tray_icon_settings{};
    bool inject_global_api = false;
    bool macos_private_api = false;
    bool linux_app_id = false;
};

// Where the page files are: a URL, a folder, or a list of files.
struct FrontendUrl {
    ParsedUrl url{};
};
struct FrontendFolder {
    Path folder{};
};
struct FrontendFiles {
    std::vector<Path> files{};
};
using FrontendLocation = std::variant<FrontendUrl, FrontendFolder, FrontendFiles>;

struct BuildSettings {
    std::optional<std::string> runner{};
    std::optional<ParsedUrl> dev_server_url{};
    // Absent means no location is set at all, which differs from an empty file list.
    std::optional<FrontendLocation> frontend_location{};
    std::optional<std::string> before_dev_command{};
    std::optional<std::string> before_build_command{};
    std::optional<std::string> before_bundle_command{};
    std::optional<std::vector<std::string>> features{};
    std::vector<Path> additional_watch_folders{};
    bool remove_unused_commands = false;
};

struct ShellConfig {
    std::optional<std::string> schema{};
    std::optional<std::string> product_name{};
    std::optional<std::string> main_binary_name{};
    std::optional<std::string> version{};
    std::string identifier{};
    AppSettings app_settings{};
    BuildSettings build_settings{};
    BundleSettings bundle_settings{};
    // Each value is kept as nlohmann::json, so plugin settings of any shape pass through without a
    // typed record.
    KeyedHashMap<std::string, JsonLikeValue> plugin_settings{};
};

} // namespace varnek
