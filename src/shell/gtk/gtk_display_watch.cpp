// When an X connection breaks (the X server ended, say), Xlib calls the I/O error handler. GDK's
// own ends the process with status 1; one that returns leaves Xlib and GDK going on with a dead
// connection (a keymap error, a crash, the later steps of the start). This one writes the report
// and ends the process without returning.

#include "src/shell/gtk/gtk_display_watch.hpp"

#include "src/shell/backend.hpp"

// After the shell's own headers: Xlib defines macros (Status, None, Bool) that clash with their
// names.
#include <gdk/gdkx.h>

namespace varnek::gtk {
namespace {

int connection_broken(Display* display) {
    fail_display_lost(DisplayString(display));
}

} // namespace

void watch_display_connections() {
    // GDK sets its own handler when its X display class is first set up, which gtk_init does
    // right after connecting; setting the class up now puts that before this one.
    g_type_class_unref(g_type_class_ref(GDK_TYPE_X11_DISPLAY));
    XSetIOErrorHandler(connection_broken);
}

} // namespace varnek::gtk
