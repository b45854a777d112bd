#pragma once

// The GTK 3 + WebKitGTK 4.1 backend of the window shell.

#include "platform/base/joined_text.hpp"
#include "src/context/names.hpp"
#include "src/shell/backend.hpp"
#include "src/shell/loop_failure.hpp"
#include "src/shell/recovery_budget.hpp"

#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <webkit2/webkit2.h>

namespace varnek::gtk {

// The name under which pages reach the native side, in the page transport and the content
// manager alike.
inline constexpr std::string_view MESSAGE_HANDLER = SHELL_NAME_LOWER;

// Releases a GObject reference.
struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <class T>
using ObjectRef = std::unique_ptr<T, ObjectUnref>;

class GtkShellBackend;

// A top-level window with its web view; destroyed by GTK when the user closes it.
struct GtkShellWindow {
    GtkShellBackend* owner = nullptr;
    BackendWindowId id = 0;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr; // owned by the view
    RecoveryBudget recoveries;                   // of the view's ended web processes
    std::string navigated_to;                    // the address of the last navigation asked for
};

struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const noexcept {
        webkit_script_message_reply_unref(reply);
    }
};

// A page call waiting for its answer, with the script context the answer is made in.
struct PendingReply {
    std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply;
    ObjectRef<JSCContext> context;
};

class GtkShellBackend final : public ShellBackend {
public:
    GtkShellBackend() = default;
    ~GtkShellBackend() override;

    Status<ShellError> open() override;
    std::optional<Path> user_data_folder() const override;
    std::string_view page_transport() const override;

    Result<BackendWindowId, ShellError> create_window(const WindowSpec& spec) override;
    void start_web_views() override;
    void inject_script(BackendWindowId window, std::string_view script) override;
    Status<NavigationRefusal> navigate(BackendWindowId window, std::string_view url) override;
    void reply(PageCallId call, PageReply reply) override;
    void run(BackendEvents& events) override;

    bool on_loop_thread() const override;
    bool post(std::function<void()> task) override;

    // Called from the GTK signal handlers.
    void page_message(GtkShellWindow& window, JSCValue* value, WebKitScriptMessageReply* reply);
    void window_destroyed(BackendWindowId id);
    // Runs an event of the shared code; an exception stops the loop and is kept for run().
    template <class F>
    void guarded(F&& event) noexcept {
        loop_failure_.guard(std::forward<F>(event), [] { gtk_main_quit(); });
    }

private:
    WebKitWebContext* context_for(const Path& data_directory);

    std::thread::id loop_thread_;
    BackendEvents* events_ = nullptr;
    LoopFailure loop_failure_;
    std::map<Path, ObjectRef<WebKitWebContext>> contexts_;
    std::map<BackendWindowId, std::unique_ptr<GtkShellWindow>> windows_;
    std::map<PageCallId, PendingReply> pending_;
    BackendWindowId next_window_ = 1;
    PageCallId next_call_ = 1;

    std::mutex post_lock_;
    bool accepting_ = false; // guarded by post_lock_
};

} // namespace varnek::gtk
