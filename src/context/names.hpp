#pragma once

// Names that the context, the window shell and the launcher share, each defined once.

#include "platform/base/joined_text.hpp"

#include <string_view>

namespace varnek {

// The window shell's own product name.
inline constexpr std::string_view SHELL_NAME = "Umbral";
// "umbral": the form that commands, page handlers and thread names carry.
inline constexpr std::string_view SHELL_NAME_LOWER = lower_cased_text<SHELL_NAME>;

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

} // namespace varnek
