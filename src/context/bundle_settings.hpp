#pragma once

// The packaging part of the configuration record, with the window shell's platform defaults.

#include "platform/os/paths.hpp"
#include "src/context/hash_seed.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace varnek {

// One Linux package kind. `files` maps a path inside the package to a source path.
struct LinuxPackageSettings {
    std::optional<std::vector<std::string>> depends{};
    std::optional<std::vector<std::string>> recommends{};
    std::optional<std::vector<std::string>> provides{};
    std::optional<std::vector<std::string>> conflicts{};
    KeyedHashMap<Path, Path> files{};
    std::optional<Path> desktop_template{};
    std::optional<std::string> section{};
    std::optional<std::string> priority{};
    std::optional<std::string> release{};
    std::optional<Path> changelog{};
    bool bundle_media_framework = false;
};

struct LinuxBundleSettings {
    LinuxPackageSettings deb{};
    LinuxPackageSettings rpm{};
    LinuxPackageSettings app_image{};
};

struct MacosBundleSettings {
    std::optional<std::vector<std::string>> frameworks{};
    KeyedHashMap<Path, Path> files{};
    std::optional<std::string> minimum_system_version{};
    std::optional<std::string> signing_identity{};
    std::optional<Path> entitlements{};
    bool hardened_runtime = true;
};

struct IosBundleSettings {
    std::optional<std::vector<std::string>> frameworks{};
    std::optional<std::string> development_team{};
    std::string minimum_system_version{};
};

// How a Windows installer provides the web-view runtime.
struct RuntimeSkip {};
struct RuntimeDownloadBootstrapper {
    bool silent = true;
};
struct RuntimeEmbedBootstrapper {
    bool silent = true;
};
struct RuntimeOfflineInstaller {
    bool silent = true;
};
// A runtime folder shipped beside the program; the only kind that changes the web view at start.
struct RuntimeFixed {
    Path path{};
};
using WebViewRuntimeInstall = std::variant<RuntimeDownloadBootstrapper, RuntimeEmbedBootstrapper,
                                           RuntimeOfflineInstaller, RuntimeFixed, RuntimeSkip>;

struct WindowsBundleSettings {
    WebViewRuntimeInstall web_view_runtime_install = RuntimeDownloadBootstrapper{};
    std::optional<std::string> certificate_thumbprint{};
    std::optional<std::string> timestamp_url{};
    bool allow_downgrades = true;
};

struct BundleSettings {
    bool active = false;
    std::vector<std::string> bundle_icons{};
    std::optional<std::string> publisher{};
    std::optional<std::string> homepage{};
    std::optional<std::string> copyright{};
    std::optional<std::string> category{};
    std::optional<std::string> short_description{};
    std::optional<std::string> long_description{};
    std::vector<std::string> external_binaries{};
    LinuxBundleSettings linux_settings{};
    MacosBundleSettings macos_settings{};
    IosBundleSettings ios_settings{};
    WindowsBundleSettings windows_settings{};
};

// The window shell's defaults; each Linux and macOS record seeds its one map on creation.
LinuxPackageSettings default_linux_bundle_settings();
MacosBundleSettings default_macos_bundle_settings();
IosBundleSettings default_ios_bundle_settings();

} // namespace varnek
