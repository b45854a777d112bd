#pragma once

// What becomes of a display connection that breaks while the shell runs.

#include "src/shell/gtk/gtk_backend.hpp"

#include <optional>
#include <string>

namespace varnek::gtk {

// Routes a broken connection of the default display to backend.display_lost(), in place of
// GDK's immediate exit; gives the display's name, or none when it is not an X display.
std::optional<std::string> watch_display(GtkShellBackend& backend);

} // namespace varnek::gtk
