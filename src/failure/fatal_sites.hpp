#pragma once

// Where each fatal site of the program reports itself. The positions are fixed values that
// callers and tests rely on; they are not taken from the compiler.

#include "src/failure/failure.hpp"

namespace varnek {

inline constexpr std::string_view FATAL_SITE_FILE = "src\\main";

inline constexpr SourceLocation EXECUTABLE_PATH_SOURCE_LOCATION{FATAL_SITE_FILE, 18, 48};
inline constexpr SourceLocation APP_DIR_SOURCE_LOCATION{FATAL_SITE_FILE, 19, 41};
inline constexpr SourceLocation SERVER_FOLDER_SOURCE_LOCATION{FATAL_SITE_FILE, 33, 45};
inline constexpr SourceLocation SERVER_START_SOURCE_LOCATION{FATAL_SITE_FILE, 55, 14};
inline constexpr SourceLocation NAVIGATION_URL_SOURCE_LOCATION{FATAL_SITE_FILE, 96, 85};
// Shared by the context thread's creation and the three parses of the application context.
inline constexpr SourceLocation CONTEXT_SOURCE_LOCATION{FATAL_SITE_FILE, 106, 14};

} // namespace varnek
