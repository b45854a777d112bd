// The window shell's default packaging settings for Linux, macOS and iOS.

#include "src/context/bundle_settings.hpp"

namespace varnek {

LinuxPackageSettings default_linux_bundle_settings() {
    LinuxPackageSettings settings{.files = new_keyed_hash_map<Path, Path>()};
    settings.release = "1";
    return settings;
}

MacosBundleSettings default_macos_bundle_settings() {
    MacosBundleSettings settings{.files = new_keyed_hash_map<Path, Path>()};
    settings.minimum_system_version = "10.13";
    return settings;
}

IosBundleSettings default_ios_bundle_settings() {
    return IosBundleSettings{.minimum_system_version = "14.0"};
}

} // namespace varnek
