#pragma once

// What becomes of an X display connection that breaks while the shell has it open.

namespace varnek::gtk {

// Makes a broken connection to any X display end the process at once with the shell's fatal
// report. Called before gtk_init, so that a connection lost inside it is covered, and again after
// it, so that the handler holds whatever the toolkit set up meanwhile.
void watch_display_connections();

} // namespace varnek::gtk
