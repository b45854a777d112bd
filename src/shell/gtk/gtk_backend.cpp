/*
 * The GTK implementation of the shell backend: it starts GTK, runs the GTK main loop, hands tasks
 * from other threads to that loop, and passes loop, window and display events to the shared code's
 * BackendEvents. open must succeed before run: it records the loop thread and sets accepting_, and
 * post queues a task only while accepting_ is set. Once gtk_main returns, run clears accepting_
 * under post_lock_, so a later post returns false instead of queueing onto a stopped loop, then
 * rethrows any exception an event raised. The events shown here reach the shared code through
 * guarded.
 */
#include "src/shell/gtk/gtk_backend.hpp"

#include "src/shell/gtk/gtk_display_watch.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace varnek {

std::unique_ptr<ShellBackend> make_shell_backend() {
    return std::make_unique<gtk::GtkShellBackend>();
}

namespace gtk {
namespace {

// Keeps the handler that existed at document start, so a page cannot swap it later.
constexpr std::string_view transport_head = R"js((() => {
    const channel = window.webkit.messageHandlers.)js";
constexpr std::string_view transport_tail = R"js(;
    return (text) => channel.postMessage(text).then(String, (error) => {
        throw error instanceof Error ? error.message : String(error);
    });
})())js";
// The page's route to the native side, joined at compile time from the head, the handler name and
// the tail. The function it returns posts a text and turns the reply into a string, or rethrows a
// rejection as its message text.
constexpr std::string_view PAGE_TRANSPORT =
    joined_text<transport_head, MESSAGE_HANDLER, transport_tail>;

// An unset or empty variable and a relative path all give nullopt.
std::optional<Path> absolute_from_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    Path path(value);
    // Relative values are invalid for the XDG variables and are ignored.
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

// HOME first; the password database is asked only when HOME is unset, empty or relative.
std::optional<Path> home_folder() {
    if (auto home = absolute_from_env("HOME"))
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return Path(entry->pw_dir);
    return std::nullopt;
}

struct PostedTask {
    GtkShellBackend* backend;
    std::function<void()> task;
};

} // namespace

GtkShellBackend::~GtkShellBackend() {
    // Disconnects the handlers whose data is a window record, so GTK cannot call into a record
    // freed along with windows_.
    for (auto& [id, window] : windows_)
        g_signal_handlers_disconnect_by_data(window->window, window.get());
}

Status<ShellError> GtkShellBackend::open() {
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* name = gdk_get_display_arg_name();
        if (name == nullptr)
            name = std::getenv("DISPLAY");
        return Err{shell_errors::Display{std::string("cannot open display: ") +
                                         (name != nullptr ? name : "")}};
    }
    loop_thread_ = std::this_thread::get_id();
    // Left empty when watch_display yields nothing, and display_lost then reports that empty name.
    display_name_ = watch_display(*this).value_or(std::string());
    // accepting_ is set last, under the lock, so post queues tasks only once the loop thread is
    // known.
    std::lock_guard lock(post_lock_);
    accepting_ = true;
    return Unit{};
}

std::optional<Path> GtkShellBackend::user_data_folder() const {
    if (auto data_home = absolute_from_env("XDG_DATA_HOME"))
        return data_home;
    // With XDG_DATA_HOME unusable and a home of /h, the folder is /h/.local/share.
    if (auto home = home_folder())
        return *home / ".local" / "share";
    return std::nullopt;
}

std::string_view GtkShellBackend::page_transport() const {
    return PAGE_TRANSPORT;
}

bool GtkShellBackend::on_loop_thread() const {
    return std::this_thread::get_id() == loop_thread_;
}

bool GtkShellBackend::post(std::function<void()> task) {
    std::lock_guard lock(post_lock_);
    if (!accepting_)
        return false;
    // Heap-allocated so the task outlives this call; GLib calls the destroy notify once the
    // callback removes its source, which deletes it. Adding under the lock means run cannot clear
    // accepting_ between the check and the add.
    auto* posted = new PostedTask{this, std::move(task)};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* posted = static_cast<PostedTask*>(data);
            // Runs on the loop thread inside guarded, so an exception from the task stops the loop
            // and is kept for run.
            posted->backend->guarded([&] { posted->task(); });
            return G_SOURCE_REMOVE;
        },
        posted, [](gpointer data) { delete static_cast<PostedTask*>(data); });
    return true;
}

void GtkShellBackend::run(BackendEvents& events) {
    events_ = &events;
    // loop_started is queued as an idle callback, so it runs only once gtk_main is running.
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* backend = static_cast<GtkShellBackend*>(data);
            backend->guarded([&] { backend->events_->loop_started(); });
            return G_SOURCE_REMOVE;
        },
        this);
    gtk_main();
    {
        std::lock_guard lock(post_lock_);
        accepting_ = false;
    }
    events_ = nullptr;
    loop_failure_.rethrow_if_failed();
}

void GtkShellBackend::display_lost() noexcept {
    // On the loop thread events_ is read directly; from another thread the report is posted and
    // runs later, and it is dropped when post no longer accepts tasks. events_ is null outside
    // run, so no report is made then.
    if (on_loop_thread()) {
        if (events_ != nullptr)
            guarded([&] { events_->display_lost(display_name_); });
        return;
    }
    (void)post([this] {
        if (events_ != nullptr)
            events_->display_lost(display_name_);
    });
}

void GtkShellBackend::window_destroyed(BackendWindowId id) {
    // An id not held ends here, so a second destroy of the same window neither reports nor quits.
    if (windows_.erase(id) == 0)
        return;
    if (events_ != nullptr)
        guarded([&] { events_->window_closed(id); });
    // Closing the last window ends gtk_main, which lets run return.
    if (windows_.empty())
        gtk_main_quit();
}

} // namespace gtk
} // namespace varnek
