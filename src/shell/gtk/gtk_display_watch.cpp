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
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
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
// in front), where Xlib looks first; a connection's peer has the address it was made to.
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

// A peer's address: the abstract name with its exact length, a path up to its NUL.
bool is_watched_server(const sockaddr_un& peer, socklen_t size) {
    if (peer.sun_path[0] == '\0')
        return size == watched.abstract_size && std::memcmp(&peer, &watched.abstract, size) == 0;
    return std::strncmp(peer.sun_path, watched.path.sun_path, sizeof peer.sun_path) == 0;
}

// True when a connection of this process to the watched server has been closed by the server:
// a socket whose peer is one of the server's, where a poll sees the hang-up.
bool connection_hung_up() {
    constexpr int DESCRIPTOR_LIMIT = 1024;
    for (int fd = STDERR_FILENO + 1; fd < DESCRIPTOR_LIMIT; ++fd) {
        sockaddr_un peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            peer.sun_family != AF_UNIX)
            continue;
        if (!is_watched_server(peer, size))
            continue;
        pollfd entry{fd, POLLRDHUP, 0};
        if (::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0)
            return true;
    }
    return false;
}

// Only system calls until the connection is known broken; then the report, composed without the
// heap, and the process ends here.
void fault(int signal, siginfo_t* info, void*) {
    if (info->si_code > 0 && connection_hung_up())
        fail_display_lost(watched.name);
    ::sigaction(signal, &watched.previous, nullptr);
    // Not the display's fault. A real one happens again on return, into the handler there was
    // before; one sent by a process would not, so it is sent again.
    if (info->si_code <= 0)
        ::raise(signal);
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
    action.sa_sigaction = fault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    watched.installed = ::sigaction(SIGSEGV, &action, &watched.previous) == 0;
}

GlxFaultWatch::~GlxFaultWatch() {
    if (std::exchange(watched.installed, false))
        ::sigaction(SIGSEGV, &watched.previous, nullptr);
}

} // namespace varnek::gtk
