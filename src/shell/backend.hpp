#pragma once

// The seam between the window shell's shared code and one windowing backend (GTK, Win32).
// The shared code decides everything: which windows exist, their first location, the scripts
// of every page and the answer to every page call. A backend only carries it out on its
// platform. Adding a backend means one new folder with a make_shell_backend() of its own, whose
// CMakeLists.txt builds it only on its platform and names it in VARNEK_SHELL_BACKEND.

#include "platform/base/result.hpp"
#include "platform/os/paths.hpp"
#include "src/failure/failure.hpp"
#include "src/shell/shell_error.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnek {

// A window of the backend together with its single web view.
using BackendWindowId = std::uint32_t;
// One page call waiting for its reply.
using PageCallId = std::uint64_t;

struct WindowIconPixels {
    std::span<const std::uint8_t> rgba; // 4 bytes per pixel, rows top to bottom
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Sizes and positions are logical pixels.
struct WindowSpec {
    std::string label;
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<double> x;
    std::optional<double> y;
    bool center = false;
    bool resizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool maximized = false;
    bool fullscreen = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    std::optional<std::string> user_agent;
    // The web view's own settings, applied once before the first navigation.
    bool zoom_hotkeys_enabled = false;
    bool devtools = false;
    bool javascript_disabled = false;
    std::optional<WindowIconPixels> icon; // the pixels are copied by create_window
    Path data_directory;                  // where the web view keeps its data
};

// A message that a page sent through the bridge's transport.
struct PageCall {
    PageCallId id = 0;
    BackendWindowId window = 0;
    std::string page_url; // the address of the page that sent it
    std::string message;  // the text as the page sent it; not yet checked
};

// Why a web view did not start loading an address.
struct NavigationRefusal {
    bool window_gone = false; // the window no longer exists
    std::string reason;       // else the web view's own reason
};

// ok: text is a JSON value that resolves the page's promise; else the message it rejects with.
struct PageReply {
    bool ok = false;
    std::string text;
};

// What the backend reports from its event loop, always on the loop thread. An exception thrown
// by one of these (a fatal failure) stops the loop and comes out of run().
class BackendEvents {
public:
    virtual ~BackendEvents() = default;
    // Once, when the loop has started.
    virtual void loop_started() = 0;
    virtual void page_call(PageCall call) = 0;
    // The user closed the window; it no longer exists.
    virtual void window_closed(BackendWindowId window) = 0;
};

// The connection to the windowing system broke (its server ended, say): nothing more can be
// shown. Writes the shell's fatal report naming the display and ends the process at once with
// FATAL_EXIT_STATUS, on any thread and at any moment from open() on, so that a backend can call
// it from the connection's error handler without returning into the system's library, or from a
// signal handler (ReportContext::SignalHandler).
[[noreturn]] void fail_display_lost(std::string_view display,
                                    ReportContext context = ReportContext::Thread) noexcept;

class ShellBackend {
public:
    virtual ~ShellBackend() = default;

    // Connects to the windowing system on the calling thread, which becomes the loop thread.
    virtual Status<ShellError> open() = 0;
    // The user's data folder (the folder in which applications keep their data), if any.
    virtual std::optional<Path> user_data_folder() const = 0;
    // A script expression that gives a function(text) -> Promise of the reply's text, rejected
    // with the error message; the bridge sends every page call through it.
    virtual std::string_view page_transport() const = 0;

    // The following run on the loop thread.
    // Makes the window and its web view, loading nothing yet.
    virtual Result<BackendWindowId, ShellError> create_window(const WindowSpec& spec) = 0;
    // Sets the web views of the windows made so far going (their web processes spawned), so
    // that they start while a caller blocks the loop rather than after it; nothing by default.
    virtual void start_web_views() {}
    // Runs the script at document start in every page that the window loads from now on.
    virtual void inject_script(BackendWindowId window, std::string_view script) = 0;
    // Asks the web view to load the address.
    virtual Status<NavigationRefusal> navigate(BackendWindowId window, std::string_view url) = 0;
    // Answers a page call; each call is answered once.
    virtual void reply(PageCallId call, PageReply reply) = 0;
    // Runs the loop until the last open window has closed, then returns; rethrows what an
    // event or a posted task threw.
    virtual void run(BackendEvents& events) = 0;

    // From any thread.
    virtual bool on_loop_thread() const = 0;
    // Runs the task on the loop thread; false once the loop no longer takes requests.
    virtual bool post(std::function<void()> task) = 0;
};

// The backend of the platform the program is built for.
std::unique_ptr<ShellBackend> make_shell_backend();

} // namespace varnek
