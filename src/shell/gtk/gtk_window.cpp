// Windows, web views and the page transport of the GTK backend.

#include "platform/os/text_escape.hpp"
#include "src/shell/gtk/gtk_backend.hpp"
#include "src/shell/page_bridge.hpp"

#include <cmath>
#include <cstring>

namespace varnek::gtk {
namespace {

constexpr std::string_view message_signal_head = "script-message-with-reply-received::";
constexpr std::string_view MESSAGE_SIGNAL = joined_text<message_signal_head, MESSAGE_HANDLER>;

gint pixels(double logical) {
    return static_cast<gint>(std::lround(logical));
}

void apply_size_limits(GtkWindow* window, const WindowSpec& spec) {
    GdkGeometry geometry{};
    int hints = 0;
    if (spec.min_width || spec.min_height) {
        geometry.min_width = pixels(spec.min_width.value_or(0));
        geometry.min_height = pixels(spec.min_height.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (spec.max_width || spec.max_height) {
        geometry.max_width = spec.max_width ? pixels(*spec.max_width) : G_MAXINT;
        geometry.max_height = spec.max_height ? pixels(*spec.max_height) : G_MAXINT;
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints != 0)
        gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                      static_cast<GdkWindowHints>(hints));
}

void apply_icon(GtkWindow* window, const WindowIconPixels& icon) {
    const std::size_t row = std::size_t{icon.width} * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != row * icon.height)
        return;
    // The bytes are copied: the pixbuf may outlive the caller's pixels.
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    ObjectRef<GdkPixbuf> pixbuf(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(row)));
    g_bytes_unref(bytes);
    gtk_window_set_icon(window, pixbuf.get());
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
    auto* window = static_cast<GtkShellWindow*>(data);
    window->owner->page_message(*window, value, reply);
    return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* window = static_cast<GtkShellWindow*>(data);
    // No message or signal may reach a window record that is about to go.
    g_signal_handlers_disconnect_by_data(window->content, window);
    g_signal_handlers_disconnect_by_data(window->view, window);
    window->owner->window_destroyed(window->id);
}

WebKitSettings* web_view_settings(const WindowSpec& spec) {
    WebKitSettings* settings = webkit_settings_new();
    // The pages are an application's own interface. Composited GPU rendering would load a GL
    // stack into this process and the web process: slower to the first page and about 90 MiB
    // more, for effects such pages do not need.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (spec.user_agent)
        webkit_settings_set_user_agent(settings, spec.user_agent->c_str());
    webkit_settings_set_enable_developer_extras(settings, spec.devtools);
    webkit_settings_set_enable_javascript(settings, !spec.javascript_disabled);
    // WebKitGTK binds no zoom shortcut of its own, which is what zoom_hotkeys_enabled false asks.
    return settings;
}

// A web process that ended on its own (a crash, the memory limit) leaves the page's last frame
// frozen: loading again the address the view showed brings the page back, as often as the
// window's budget allows; past it the window stays as it is. A process that ends right after a
// navigation may do so before the view has heard of the page: then the navigation's address is
// the one it showed.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    auto* window = static_cast<GtkShellWindow*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    // Copied: loading replaces the text that uri points to.
    const std::string address = uri != nullptr && *uri != '\0' ? uri : window->navigated_to;
    if (address.empty() || !window->recoveries.take(RecoveryBudget::Clock::now()))
        return;
    webkit_web_view_load_uri(view, address.c_str());
}

// A page that asks for a new window ("_blank", window.open) gets none.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

// Enough for the events that a new web view queues (its process launch, the first messages);
// a bound, so that a busy loop cannot keep the start here.
constexpr int START_EVENT_LIMIT = 100;

} // namespace

void GtkShellBackend::start_web_views() {
    // Only what is ready now: waiting for a first frame as well would put the web process's
    // whole start before a blocking caller instead of beside it.
    for (int event = 0;
         event < START_EVENT_LIMIT && !loop_failure_.failed() && g_main_context_pending(nullptr);
         ++event)
        g_main_context_iteration(nullptr, FALSE);
}

WebKitWebContext* GtkShellBackend::context_for(const Path& data_directory) {
    auto& context = contexts_[data_directory];
    if (!context) {
        const std::string folder = data_directory.string();
        ObjectRef<WebKitWebsiteDataManager> data(
            webkit_website_data_manager_new("base-data-directory", folder.c_str(),
                                            "base-cache-directory", folder.c_str(), nullptr));
        context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    }
    return context.get();
}

Result<BackendWindowId, ShellError> GtkShellBackend::create_window(const WindowSpec& spec) {
    auto record = std::make_unique<GtkShellWindow>();
    record->owner = this;
    record->id = next_window_++;

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content, MESSAGE_HANDLER.data(), nullptr)) {
        g_object_unref(content);
        return Err{
            shell_errors::WindowCreation{spec.label, "cannot register the page message handler"}};
    }
    // The settings go in with the view, so that it never starts with the defaults.
    ObjectRef<WebKitSettings> settings(web_view_settings(spec));
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_for(spec.data_directory),
                     "user-content-manager", content, "settings", settings.get(), nullptr));
    g_object_unref(content); // the view holds it now

    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_default_size(window, pixels(spec.width), pixels(spec.height));
    apply_size_limits(window, spec);
    gtk_window_set_resizable(window, spec.resizable);
    gtk_window_set_deletable(window, spec.closable);
    gtk_window_set_decorated(window, spec.decorations);
    gtk_window_set_focus_on_map(window, spec.focus);
    gtk_window_set_keep_above(window, spec.always_on_top);
    gtk_window_set_keep_below(window, spec.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
    if (spec.icon)
        apply_icon(window, *spec.icon);
    if (spec.center)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    else if (spec.x && spec.y)
        gtk_window_move(window, pixels(*spec.x), pixels(*spec.y));
    if (spec.maximized)
        gtk_window_maximize(window);
    if (spec.fullscreen)
        gtk_window_fullscreen(window);
    gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));

    record->window = widget;
    record->view = view;
    record->content = content;
    g_signal_connect(content, MESSAGE_SIGNAL.data(), G_CALLBACK(on_script_message), record.get());
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     record.get());
    g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), record.get());

    if (spec.visible) {
        gtk_widget_show_all(widget);
        if (spec.focus) {
            // The keys go to the page from the start, without a click into it. Focus on map is
            // only a hint to a window manager, and without one nobody acts on it: the window
            // asks for the keyboard itself, and the view is the widget that takes it.
            gtk_widget_grab_focus(GTK_WIDGET(view));
            gtk_window_present(window);
        }
    } else {
        gtk_widget_show(GTK_WIDGET(view));
    }
    const BackendWindowId id = record->id;
    windows_.emplace(id, std::move(record));
    return id;
}

void GtkShellBackend::inject_script(BackendWindowId id, std::string_view script) {
    const auto found = windows_.find(id);
    if (found == windows_.end())
        return;
    const std::string source(script);
    WebKitUserScript* user_script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(found->second->content, user_script);
    webkit_user_script_unref(user_script);
}

Status<NavigationRefusal> GtkShellBackend::navigate(BackendWindowId id, std::string_view url) {
    const auto found = windows_.find(id);
    if (found == windows_.end())
        return Err{NavigationRefusal{true, {}}};
    found->second->navigated_to = url;
    webkit_web_view_load_uri(found->second->view, found->second->navigated_to.c_str());
    return Unit{};
}

void GtkShellBackend::page_message(GtkShellWindow& window, JSCValue* value,
                                   WebKitScriptMessageReply* reply) {
    PageCall call;
    call.id = next_call_++;
    call.window = window.id;
    if (const char* uri = webkit_web_view_get_uri(window.view))
        call.page_url = uri;
    // Anything but a text reaches the shared code as an empty message, which it refuses. The
    // text is taken from its JSON form, which keeps every UTF-16 unit: the engine's own UTF-8
    // form ends at an unpaired surrogate and would let a page have the tail ignored.
    std::optional<std::string> refusal;
    if (jsc_value_is_string(value)) {
        std::unique_ptr<char, decltype(&g_free)> json(jsc_value_to_json(value, 0), &g_free);
        auto text = page_text_from_json(json ? std::string_view(json.get()) : std::string_view());
        if (text)
            call.message = std::move(text).value();
        else
            refusal = std::move(text).error();
    }
    pending_.emplace(
        call.id, PendingReply{decltype(PendingReply::reply)(webkit_script_message_reply_ref(reply)),
                              ObjectRef<JSCContext>(
                                  JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))))});
    if (refusal || events_ == nullptr) {
        this->reply(call.id, PageReply{false, refusal.value_or("the window shell is not running")});
        return;
    }
    guarded([&] { events_->page_call(std::move(call)); });
}

void GtkShellBackend::reply(PageCallId call, PageReply answer) {
    auto found = pending_.find(call);
    if (found == pending_.end())
        return;
    PendingReply pending = std::move(found->second);
    pending_.erase(found);
    if (answer.ok) {
        GBytes* bytes = g_bytes_new(answer.text.data(), answer.text.size());
        JSCValue* text = jsc_value_new_string_from_bytes(pending.context.get(), bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(pending.reply.get(), text);
        g_object_unref(text);
    } else {
        // WebKit rejects only with a NUL-terminated text. The shared code refuses a command
        // holding U+0000 and repeats no argument, so no refusal holds one; should one ever, its
        // NULs are written as escapes rather than cutting the text there.
        std::string text;
        for (const char c : answer.text) {
            if (c == '\0')
                append_unicode_escape(text, 0);
            else
                text += c;
        }
        webkit_script_message_reply_return_error_message(pending.reply.get(), text.c_str());
    }
}

} // namespace varnek::gtk
