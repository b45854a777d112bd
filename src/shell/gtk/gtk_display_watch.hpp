#pragma once

// What becomes of an X display connection that breaks while the shell has it open.

namespace varnek::gtk {

// Makes a broken connection to any X display end the process at once with the shell's fatal
// report. Called before gtk_init, so that a connection lost inside it is covered, and again after
// it, so that the handler holds whatever the toolkit set up meanwhile.
void watch_display_connections();

// While it lives (around gtk_init): a memory fault while this process's connection to the X
// server of DISPLAY (a local one, ":N", or one over TCP, "HOST:N") has been closed by the server
// is the lost display, reported as such. GDK sets up Mesa's GLX while it opens the display, and
// Mesa reads the replies of a connection that broke meanwhile without checking them.
class GlxFaultWatch {
public:
    GlxFaultWatch();
    ~GlxFaultWatch();
    GlxFaultWatch(const GlxFaultWatch&) = delete;
    GlxFaultWatch& operator=(const GlxFaultWatch&) = delete;
};

} // namespace varnek::gtk
