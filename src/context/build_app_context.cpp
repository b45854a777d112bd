// The application context, assembled from constants in a fixed order. The only branches are the
// failure exits of the three parses.

#include "platform/semver/semver.hpp"
#include "platform/url/url.hpp"
#include "src/context/app_context.hpp"
#include "src/context/assets/embedded_asset_table.hpp"
#include "src/context/context_texts.hpp"
#include "src/context/names.hpp"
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

void fill_main_window(WindowSettings& window, std::string_view title) {
    window.label = MAIN_WINDOW_LABEL;
    window.create = true;
    window.url = AppPath{path_from_text(MAIN_WINDOW_START_PATH)};
    window.title = title;
    window.width = 1280;
    window.height = 800;
    window.min_width = 1024;
    window.min_height = 600;
    window.center = true;
}

} // namespace

// The record is filled where the caller receives it (the returned object itself), so the large
// configuration is never moved; values are still made in the documented order.
AppContext build_app_context() {
    const ContextTexts& texts = context_texts();
    AppContext context;
    ShellConfig& config = context.config;

    // The record's own texts and its one window.
    config.product_name.emplace(PRODUCT_NAME);
    config.version.emplace(texts.version);
    config.identifier = IDENTIFIER;
    fill_main_window(config.app_settings.windows.emplace_back(), PRODUCT_NAME);

    // The two URLs, in this order.
    config.build_settings.dev_server_url = parsed_or_fail(parse_url(texts.dev_server_url));
    config.build_settings.frontend_location =
        FrontendUrl{parsed_or_fail(parse_url(texts.frontend_location))};

    // Packaging, then the plugin settings; the five maps take their seeds in this order.
    BundleSettings& bundle = config.bundle_settings;
    bundle.bundle_icons.assign(BUNDLE_ICONS.begin(), BUNDLE_ICONS.end());
    bundle.linux_settings.rpm.files = new_keyed_hash_map<Path, Path>();
    bundle.linux_settings.app_image.files = new_keyed_hash_map<Path, Path>();
    bundle.linux_settings.deb = default_linux_bundle_settings();
    bundle.macos_settings = default_macos_bundle_settings();
    bundle.ios_settings = default_ios_bundle_settings();
    bundle.windows_settings.web_view_runtime_install = RuntimeDownloadBootstrapper{.silent = true};
    config.plugin_settings = new_keyed_hash_map<std::string, JsonLikeValue>();

    // No pages are built into the program.
    context.assets = new_empty_asset_table();

    // The product information; the version is parsed from a temporary copy, released when the
    // record is complete.
    context.product_info.name = PRODUCT_NAME;
    const std::string version_copy(texts.version);
    context.product_info.version = parsed_or_fail(parse_version(version_copy));
    context.product_info.authors = PRODUCT_AUTHORS;
    context.product_info.description = PRODUCT_DESCRIPTION;
    context.product_info.package_name = PACKAGE_NAME;

    // The catalogue (constant tables) and an authority that grants nothing.
    context.permission_authority =
        new_permission_authority(stock_permission_catalogue(), AccessTables{});

    context.window_icon = IconImage{
        .pixels = window_icon_pixels(),
        .width = WINDOW_ICON_WIDTH,
        .height = WINDOW_ICON_HEIGHT,
    };
    return context;
}

} // namespace varnek
