#include "platform/win32/installer_kind.hpp"

namespace varnek {

// `used` keeps the bytes although nothing but installer_kind reads them.
extern "C" __attribute__((section(".umbral"), used)) const char varnek_installer_kind[] = "MSI";

std::string_view installer_kind() noexcept {
    return varnek_installer_kind;
}

} // namespace varnek
