#include "platform/os/thread.hpp"
#include "src/failure/child_run_test_support.hpp"
#include "src/failure/failure.hpp"
#include "src/shell/gtk/gtk_display_watch.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varnek::gtk {
namespace {

enum class Hangup { Close, Reset };

// A listening socket on a free port of the loopback, made before the child that connects to it,
// so that the test knows the port, and with it the display number (port - 6000).
class LoopbackListener {
public:
    LoopbackListener() {
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address_;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address_), size) != 0 ||
            ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &size) != 0)
            std::abort();
    }
    ~LoopbackListener() { ::close(fd_); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    unsigned port() const { return ntohs(address_.sin_port); }

    // A connection of this process whose other end has been closed, as the shell's connection is
    // once an X server over TCP has ended: with its stream ended, or reset (a server that ends
    // with requests unread), the reset read as Xlib reads it. It stays open for the rest of the
    // process.
    void connect_and_hang_up(Hangup hangup) const {
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (client < 0 ||
            ::connect(client, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0)
            std::abort();
        const int accepted = ::accept(fd_, nullptr, nullptr);
        if (hangup == Hangup::Reset) {
            // Closed with a byte unread, the server's end sends a reset.
            pollfd arrived{accepted, POLLIN, 0};
            if (::write(client, "x", 1) != 1 || ::poll(&arrived, 1, -1) != 1)
                std::abort();
        }
        ::close(accepted);
        // Until the hang-up has reached this end.
        pollfd entry{client, POLLRDHUP, 0};
        if (::poll(&entry, 1, -1) != 1)
            std::abort();
        char byte = 0;
        if (hangup == Hangup::Reset && (::read(client, &byte, 1) != -1 || errno != ECONNRESET))
            std::abort();
    }

private:
    int fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address_{};
};

// A real memory fault (not a signal sent by a process), as Mesa's on a broken connection.
void fault_on_a_guard_page() {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        std::abort();
    (void)*static_cast<volatile char*>(page);
}

// In a child with DISPLAY as given: a memory fault inside the watch while the child's connection
// to the listener's port has been hung up as given.
testing::ChildRun fault_inside_the_watch(const LoopbackListener& listener,
                                         const std::string& display, Hangup hangup) {
    return testing::run_in_child([&] {
        set_current_thread_name("main");
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::signal(SIGSEGV, SIG_DFL); // a fault that is not the display's ends the child
        listener.connect_and_hang_up(hangup);
        ::setenv("DISPLAY", display.c_str(), 1);
        const GlxFaultWatch watch;
        fault_on_a_guard_page();
    });
}

// The shell's one report of the lost display, followed by `after`.
void expect_lost_display_report(const testing::ChildRun& run, const std::string& display,
                                const std::string& after, const std::string& name) {
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == FATAL_EXIT_STATUS)
        << name << ": " << run.status << "\n"
        << run.standard_error;
    const std::string head =
        "\nthread 'main' (" + std::to_string(run.pid) + ") panicked at src\\shell\\shell_runtime:";
    const std::string tail = ":\nlost the connection to the display " + display + "\n" + after;
    EXPECT_EQ(run.standard_error.rfind(head, 0), 0u) << name << "\n" << run.standard_error;
    EXPECT_TRUE(run.standard_error.ends_with(tail)) << name << "\n" << run.standard_error;
    // One line between them: the site.
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'),
              std::count(tail.begin(), tail.end(), '\n') + 1)
        << name << "\n"
        << run.standard_error;
}

TEST(GlxFaultWatch, AFaultWhileTheServerOverTcpHasHungUpIsTheLostDisplay) {
    const LoopbackListener listener;
    // An ephemeral port, above the X servers' base 6000.
    ASSERT_GT(listener.port(), 6000u);
    const std::string n = std::to_string(listener.port() - 6000);
    const struct {
        std::string display;
        Hangup hangup;
        bool watched; // whether the hung-up TCP connection is this display's
    } cases[] = {
        {"127.0.0.1:" + n, Hangup::Close, true},
        {"127.0.0.1:" + n, Hangup::Reset, true},
        {"localhost:" + n + ".0", Hangup::Close, true},
        // Nothing is resolved: the port alone names the server.
        {"display-host.example:" + n, Hangup::Reset, true},
        // Names of the local socket: a TCP connection is not theirs.
        {":" + n, Hangup::Close, false},
        {"unix:" + n, Hangup::Close, false},
        // Another display's port.
        {"127.0.0.1:" + std::to_string(listener.port() - 6000 + 1), Hangup::Reset, false},
    };
    ::unsetenv("VARNEK_BACKTRACE");
    for (const auto& c : cases) {
        const auto run = fault_inside_the_watch(listener, c.display, c.hangup);
        const std::string name = c.display + (c.hangup == Hangup::Reset ? ", reset" : ", closed");
        if (c.watched) {
            expect_lost_display_report(run, c.display, std::string(BACKTRACE_HINT_TEXT) + "\n",
                                       name);
        } else {
            EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGSEGV)
                << name << ": " << run.status << "\n"
                << run.standard_error;
            EXPECT_EQ(run.standard_error, "") << name;
        }
    }
}

// The fault handler may have interrupted the allocator or the dynamic loader, which naming a
// backtrace's frames needs: its report has none, whatever the setting.
TEST(GlxFaultWatch, TheReportFromTheFaultHandlerHasNoBacktrace) {
    const LoopbackListener listener;
    ASSERT_GT(listener.port(), 6000u);
    const std::string display = "127.0.0.1:" + std::to_string(listener.port() - 6000);
    for (const char* setting : {"1", "full"}) {
        ::setenv("VARNEK_BACKTRACE", setting, 1);
        const auto run = fault_inside_the_watch(listener, display, Hangup::Close);
        expect_lost_display_report(
            run, display, "note: a report written from a signal handler has no backtrace\n",
            setting);
    }
    ::unsetenv("VARNEK_BACKTRACE");
}

} // namespace
} // namespace varnek::gtk
