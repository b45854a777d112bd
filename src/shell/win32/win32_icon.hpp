#pragma once

#include "src/shell/backend.hpp"

#include <windows.h>

namespace varnek::win32 {

// An icon made from RGBA pixels; null when the system refuses it. The caller destroys it.
HICON create_icon(const WindowIconPixels& pixels);

} // namespace varnek::win32
