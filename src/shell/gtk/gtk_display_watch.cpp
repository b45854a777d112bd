// The X display's connection, watched. When it breaks (the X server ended, say), Xlib calls its
// I/O error handlers; GDK's own ends the process at once with status 1 and no report. Here the
// loop learns of it instead, and the shell fails as it does for any fatal condition.

#include "src/shell/gtk/gtk_display_watch.hpp"

// After the shell's own headers: Xlib defines macros (Status, None, Bool) that clash with their
// names.
#include <gdk/gdkx.h>

namespace varnek::gtk {
namespace {

// Returning hands the error to the display's exit handler below.
int hand_on(Display*) {
    return 0;
}

// When this returns, Xlib fails every later request on the connection at once, and the loop,
// stopped from here, ends at its next turn.
void connection_broken(Display*, void* backend) {
    static_cast<GtkShellBackend*>(backend)->display_lost();
}

} // namespace

std::optional<std::string> watch_display(GtkShellBackend& backend) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return std::nullopt;
    XSetIOErrorHandler(hand_on);
    XSetIOErrorExitHandler(GDK_DISPLAY_XDISPLAY(display), connection_broken, &backend);
    return std::string(gdk_display_get_name(display));
}

} // namespace varnek::gtk
