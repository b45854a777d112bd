// The application context, assembled from constants in a fixed order. The only branches are the
// failure exits of the three parses.

#include "platform/semver/semver.hpp"
#include "platform/url/url.hpp"
#include "src/context/app_context.hpp"
#include "src/context/assets/embedded_asset_table.hpp"
#include "src/context/context_texts.hpp"
#include "src/context/permissions/authority.hpp"
#include "src/context/permissions/catalogue_view.hpp"
#include "src/context/window_icon.hpp"
#include "src/failure/failure.hpp"
#include "src/failure/fatal_sites.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace varnek {
namespace {

constexpr std::string_view PRODUCT_NAME = "Varnek";
constexpr std::string_view IDENTIFIER = "com.varnek.app";
constexpr std::string_view MAIN_WINDOW_START_PATH = "index.html";
constexpr std::string_view PRODUCT_AUTHORS = "Varnek";
constexpr std::string_view PRODUCT_DESCRIPTION = "Varnek – El sistema operativo para tu negocio";
constexpr std::string_view PACKAGE_NAME = "varnek";

constexpr std::array<std::string_view, 5> BUNDLE_ICONS = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
    "icons/icon.icns", "icons/icon.ico",
};

// A constant text that must parse; its failure is the context's fatal site.
template <class T, class E>
T parsed_or_fail(Result<T, E> parsed) {
    if (!parsed)
        fail_with_message(UNEXPECTED_ERROR_TEXT, parsed.error(), CONTEXT_SOURCE_LOCATION);
    return std::move(parsed).value();
}

WindowSettings main_window_settings(std::string_view title) {
    WindowSettings window;
    window.label = "main";
    window.create = true;
    window.url = AppPath{path_from_text(MAIN_WINDOW_START_PATH)};
    window.title = std::string(title);
    window.width = 1280;
    window.height = 800;
    window.min_width = 1024;
    window.min_height = 600;
    window.center = true;
    return window;
}

LinuxPackageSettings empty_linux_package(KeyedHashMap<Path, Path> files) {
    return LinuxPackageSettings{.files = std::move(files)};
}

} // namespace

AppContext build_app_context() {
    const ContextTexts& texts = context_texts();

    // The record's own texts and its one window.
    std::string product_name(PRODUCT_NAME);
    std::string version_text(texts.version);
    std::string identifier(IDENTIFIER);
    std::vector<WindowSettings> windows;
    windows.push_back(main_window_settings(PRODUCT_NAME));

    // The two URLs, in this order.
    ParsedUrl dev_server_url = parsed_or_fail(parse_url(texts.dev_server_url));
    ParsedUrl frontend_url = parsed_or_fail(parse_url(texts.frontend_location));

    // Packaging, then the plugin settings; the five maps take their seeds in this order.
    std::vector<std::string> bundle_icons(BUNDLE_ICONS.begin(), BUNDLE_ICONS.end());
    auto rpm_files = new_keyed_hash_map<Path, Path>();
    auto app_image_files = new_keyed_hash_map<Path, Path>();
    LinuxPackageSettings deb = default_linux_bundle_settings();
    MacosBundleSettings macos = default_macos_bundle_settings();
    IosBundleSettings ios = default_ios_bundle_settings();
    auto plugin_settings = new_keyed_hash_map<std::string, JsonLikeValue>();

    // The record.
    ShellConfig config{
        .product_name = std::move(product_name),
        .version = std::move(version_text),
        .identifier = std::move(identifier),
        .app_settings = {.windows = std::move(windows)},
        .build_settings =
            {
                .dev_server_url = std::move(dev_server_url),
                .frontend_location = FrontendUrl{std::move(frontend_url)},
            },
        .bundle_settings =
            {
                .bundle_icons = std::move(bundle_icons),
                .linux_settings =
                    {
                        .deb = std::move(deb),
                        .rpm = empty_linux_package(std::move(rpm_files)),
                        .app_image = empty_linux_package(std::move(app_image_files)),
                    },
                .macos_settings = std::move(macos),
                .ios_settings = std::move(ios),
                .windows_settings = {.web_view_runtime_install =
                                         RuntimeDownloadBootstrapper{.silent = true}},
            },
        .plugin_settings = std::move(plugin_settings),
    };

    // No pages are built into the program.
    std::unique_ptr<AssetTable> assets = new_empty_asset_table();

    // The product information; the version is parsed from a temporary copy, released last.
    std::string name(PRODUCT_NAME);
    const std::string version_copy(texts.version);
    SemanticVersion version = parsed_or_fail(parse_version(version_copy));

    // The catalogue and an authority that grants nothing.
    PermissionAuthority authority =
        new_permission_authority(stock_permission_catalogue(), AccessTables{});

    // The record in the order of its fields.
    return AppContext{
        .config = std::move(config),
        .product_info =
            {
                .name = std::move(name),
                .version = std::move(version),
                .authors = PRODUCT_AUTHORS,
                .description = PRODUCT_DESCRIPTION,
                .package_name = PACKAGE_NAME,
            },
        .app_icon = std::nullopt,
        .window_icon =
            IconImage{
                .pixels = window_icon_pixels(),
                .width = WINDOW_ICON_WIDTH,
                .height = WINDOW_ICON_HEIGHT,
            },
        .permission_authority = std::move(authority),
        .assets = std::move(assets),
        .global_api_scripts = std::nullopt,
    };
}

} // namespace varnek
