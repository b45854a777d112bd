#pragma once

#include <string_view>

namespace varnek {

// The kind of installer the executable was packaged for, kept in a PE section of its own
// (".umbral") where packaging tools and the window shell can find it.
std::string_view installer_kind() noexcept;

} // namespace varnek
