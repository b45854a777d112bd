#pragma once

// The program's default window icon: icons/32x32.png decoded to RGBA at build time, so the
// window icon and the icon file cannot differ.

#include <cstdint>
#include <span>

namespace varnek {

inline constexpr std::uint32_t WINDOW_ICON_WIDTH = 32;
inline constexpr std::uint32_t WINDOW_ICON_HEIGHT = 32;

// WINDOW_ICON_WIDTH * WINDOW_ICON_HEIGHT * 4 bytes; defined by the generated source.
std::span<const std::uint8_t> window_icon_pixels() noexcept;

} // namespace varnek
