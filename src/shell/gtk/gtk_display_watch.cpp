// When an X connection breaks (the X server ended, say), Xlib calls the I/O error handler. GDK's
// own ends the process with status 1; one that returns leaves Xlib and GDK going on with a dead
// connection (a keymap error, a crash, the later steps of the start). This one writes the report
// and ends the process without returning.

#include "src/shell/gtk/gtk_display_watch.hpp"

#include "src/shell/backend.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <utility>

// After the shell's own headers: Xlib defines macros (Status, None, Bool) that clash with their
// names.
#include <gdk/gdkx.h>

namespace varnek::gtk {
namespace {

int connection_broken(Display* display) {
    fail_display_lost(DisplayString(display));
}

// The display that a fault is checked against, set before the fault handler is installed: the
// local X server's socket, in the file system and in the abstract namespace (its name with a NUL
// in front), where Xlib looks first.
struct LocalDisplay {
    const char* name = nullptr;
    sockaddr_un path{};
    sockaddr_un abstract{};
    socklen_t abstract_size = 0;
    struct sigaction previous {}; // the fault's handler outside the watch
    bool installed = false;
};
LocalDisplay watched;

// For a display name ":N" or ":N.S"; false for other forms (a remote server, say).
bool watch_local_display(const char* name) {
    const std::string_view text(name);
    if (text.size() < 2 || text.front() != ':')
        return false;
    const std::string_view number = text.substr(1, text.find('.') - 1);
    unsigned value = 0;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
    if (parsed.ec != std::errc{} || parsed.ptr != number.data() + number.size())
        return false;
    constexpr std::string_view folder = "/tmp/.X11-unix/X";
    if (folder.size() + number.size() + 1 >= sizeof watched.path.sun_path)
        return false;
    watched.name = name;
    watched.path.sun_family = AF_UNIX;
    std::memcpy(watched.path.sun_path, folder.data(), folder.size());
    std::memcpy(watched.path.sun_path + folder.size(), number.data(), number.size());
    watched.abstract.sun_family = AF_UNIX;
    std::memcpy(watched.abstract.sun_path + 1, watched.path.sun_path,
                folder.size() + number.size());
    watched.abstract_size =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + folder.size() + number.size());
    return true;
}

// Times 10 ms: how long a fault waits for the server to be seen gone.
constexpr int SERVER_GONE_ATTEMPTS = 20;

// True when nothing listens at the address.
bool nobody_listens(const sockaddr_un& address, socklen_t size) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool refused = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), size) != 0 &&
                         (errno == ECONNREFUSED || errno == ENOENT);
    ::close(probe);
    return refused;
}

bool server_gone() {
    return nobody_listens(watched.abstract, watched.abstract_size) &&
           nobody_listens(watched.path, sizeof watched.path);
}

// Only system calls until the server is known gone; then the process ends here, so the report's
// allocations cannot meet a later use of the heap. An ending server may close this process's
// connection a moment before its listening sockets: it is asked again for a little while.
void fault(int signal) {
    constexpr timespec pause{0, 10'000'000};
    for (int attempt = 0; attempt < SERVER_GONE_ATTEMPTS; ++attempt) {
        if (server_gone())
            fail_display_lost(watched.name);
        ::nanosleep(&pause, nullptr);
    }
    // Not the display's fault: returning faults again, into the handler there was before.
    ::sigaction(signal, &watched.previous, nullptr);
}

} // namespace

void watch_display_connections() {
    // GDK sets its own handler when its X display class is first set up, which gtk_init does
    // right after connecting; setting the class up now puts that before this one.
    g_type_class_unref(g_type_class_ref(GDK_TYPE_X11_DISPLAY));
    XSetIOErrorHandler(connection_broken);
}

GlxFaultWatch::GlxFaultWatch() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || !watch_local_display(name))
        return;
    struct sigaction action {};
    action.sa_handler = fault;
    sigemptyset(&action.sa_mask);
    watched.installed = ::sigaction(SIGSEGV, &action, &watched.previous) == 0;
}

GlxFaultWatch::~GlxFaultWatch() {
    if (std::exchange(watched.installed, false))
        ::sigaction(SIGSEGV, &watched.previous, nullptr);
}

} // namespace varnek::gtk
