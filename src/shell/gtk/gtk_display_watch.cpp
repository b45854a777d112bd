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
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <optional>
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

// Xlib's I/O error handler. Outside the anonymous namespace, so that a backtrace names it as the
// function that lost the display, and kept out of line so that it is a frame of its own.
[[gnu::noinline]] int connection_broken(Display* display) {
    fail_display_lost(DisplayString(display));
}

namespace {

// The display that a fault is checked against, set before the fault handler is installed, so
// that the handler needs no more than system calls. A local X server is reached through its
// socket, in the file system and in the abstract namespace (its name with a NUL in front), where
// Xlib looks first; a server over TCP through port 6000 + N of its host. A connection's peer has
// the address it was made to; a TCP peer is known by its port alone, which needs no name
// resolution.
struct WatchedDisplay {
    const char* name = nullptr;
    sockaddr_un path{};
    sockaddr_un abstract{};
    socklen_t abstract_size = 0;
    std::uint16_t tcp_port = 0; // 0: a local server
};
WatchedDisplay watched;
struct sigaction previous_fault_action {}; // the fault's handler outside the watch
bool fault_watch_installed = false;

constexpr unsigned X_TCP_PORT_BASE = 6000;
constexpr std::string_view LOCAL_SOCKET_FOLDER = "/tmp/.X11-unix/X";

struct DisplayNumber {
    std::string_view digits;
    unsigned value = 0;
};

// The number N of "N" or "N.S".
std::optional<DisplayNumber> display_number(std::string_view text) {
    DisplayNumber number{text.substr(0, text.find('.'))};
    const char* end = number.digits.data() + number.digits.size();
    const auto parsed = std::from_chars(number.digits.data(), end, number.value);
    if (number.digits.empty() || parsed.ec != std::errc{} || parsed.ptr != end)
        return std::nullopt;
    return number;
}

std::optional<WatchedDisplay> local_server(std::string_view digits) {
    if (LOCAL_SOCKET_FOLDER.size() + digits.size() + 1 >= sizeof(sockaddr_un::sun_path))
        return std::nullopt;
    WatchedDisplay display;
    display.path.sun_family = AF_UNIX;
    std::memcpy(display.path.sun_path, LOCAL_SOCKET_FOLDER.data(), LOCAL_SOCKET_FOLDER.size());
    std::memcpy(display.path.sun_path + LOCAL_SOCKET_FOLDER.size(), digits.data(), digits.size());
    display.abstract.sun_family = AF_UNIX;
    std::memcpy(display.abstract.sun_path + 1, display.path.sun_path,
                LOCAL_SOCKET_FOLDER.size() + digits.size());
    display.abstract_size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                                   LOCAL_SOCKET_FOLDER.size() + digits.size());
    return display;
}

// For a display name "HOST:N" or "HOST:N.S": the local server for ":N", a server over TCP for
// any host but "unix" (Xlib's other name of the local socket, left unwatched); none for other
// forms.
std::optional<WatchedDisplay> display_to_watch(const char* name) {
    const std::string_view text(name);
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = text.substr(0, colon);
    const auto number = display_number(text.substr(colon + 1));
    if (!number || host == "unix")
        return std::nullopt;
    std::optional<WatchedDisplay> display;
    if (host.empty()) {
        display = local_server(number->digits);
    } else if (number->value <= 0xFFFF - X_TCP_PORT_BASE) {
        display.emplace();
        display->tcp_port = static_cast<std::uint16_t>(X_TCP_PORT_BASE + number->value);
    }
    if (display)
        display->name = name;
    return display;
}

// A peer's address: the abstract name with its exact length, a path up to its NUL.
bool is_local_server(const sockaddr_un& peer, socklen_t size) {
    if (peer.sun_path[0] == '\0')
        return size == watched.abstract_size && std::memcmp(&peer, &watched.abstract, size) == 0;
    return std::strncmp(peer.sun_path, watched.path.sun_path, sizeof peer.sun_path) == 0;
}

bool is_watched_server(const sockaddr_storage& peer, socklen_t size) {
    switch (peer.ss_family) {
    case AF_UNIX:
        return watched.tcp_port == 0 &&
               is_local_server(reinterpret_cast<const sockaddr_un&>(peer), size);
    case AF_INET:
        return watched.tcp_port != 0 &&
               ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port) == watched.tcp_port;
    case AF_INET6:
        return watched.tcp_port != 0 &&
               ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port) == watched.tcp_port;
    default:
        return false;
    }
}

// The address a socket is connected to. A TCP connection that its server has reset (an X server
// killed with requests unread) is closed once the reset has been read, and getpeername fails for
// it; Linux still gives its peer as SO_PEERNAME, of which the first bytes (the family and the
// port, in either address form) are all that is asked for.
bool peer_of(int fd, sockaddr_storage& peer, socklen_t& size) {
    size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0)
        return true;
    if (errno != ENOTCONN)
        return false;
    size = sizeof(sockaddr_in);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERNAME, &peer, &size) == 0 &&
           (peer.ss_family == AF_INET || peer.ss_family == AF_INET6);
}

// True when a connection of this process to the watched server has been closed by the server:
// a socket whose peer is the server, where a poll sees the hang-up.
bool connection_hung_up() {
    constexpr int DESCRIPTOR_LIMIT = 1024;
    for (int fd = STDERR_FILENO + 1; fd < DESCRIPTOR_LIMIT; ++fd) {
        sockaddr_storage peer{};
        socklen_t size = 0;
        if (!peer_of(fd, peer, size) || !is_watched_server(peer, size))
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
    const int interrupted_errno = errno;
    if (info->si_code > 0 && connection_hung_up())
        fail_display_lost(watched.name, ReportContext::SignalHandler);
    ::sigaction(signal, &previous_fault_action, nullptr);
    // Not the display's fault. A real one happens again on return, into the handler there was
    // before; one sent by a process would not, so it is sent again.
    if (info->si_code <= 0)
        ::raise(signal);
    errno = interrupted_errno;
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
    const std::optional<WatchedDisplay> display =
        name != nullptr ? display_to_watch(name) : std::nullopt;
    if (!display)
        return;
    watched = *display;
    struct sigaction action {};
    action.sa_sigaction = fault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    fault_watch_installed = ::sigaction(SIGSEGV, &action, &previous_fault_action) == 0;
}

GlxFaultWatch::~GlxFaultWatch() {
    if (std::exchange(fault_watch_installed, false))
        ::sigaction(SIGSEGV, &previous_fault_action, nullptr);
}

} // namespace varnek::gtk
