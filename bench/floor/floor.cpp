// The web engine's floor: the least a GTK program needs to show the sample page in one 1280x800
// window with a WebKitWebView, with the engine set up as the launcher's GTK backend sets it up:
// a web context of its own whose data and caches share one folder under the user's data folder,
// and web views that never composite on the GPU. BRIDGE_JS runs at document start, so that the
// page finds the stand-in of the launcher's bridge and does the same work. The bench stops it
// once the page has reported.
//
//   floor BRIDGE_JS URL            the window at once, the page at once
//   floor --ordered BRIDGE_JS URL  the launcher's order: 3 s of waiting before the toolkit starts,
//                             the window with its web process started, then one blocked second
//                             on the loop thread before the navigation
//
// Built by bench/run.sh with g++ and pkg-config; it is not part of the product.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <gtk/gtk.h>
#include <string>
#include <thread>
#include <webkit2/webkit2.h>

namespace {

constexpr auto SERVER_WAIT = std::chrono::seconds(3);
constexpr auto HOOK_SECOND = std::chrono::seconds(1);
constexpr guint SETTLE_LIMIT_MS = 2000;
// The floor's own folder under the user's data folder, as the launcher has its identifier's.
constexpr const char* DATA_FOLDER = "varnek-floor";

struct Floor {
    WebKitWebView* view = nullptr;
    std::string url;
    bool settled = false;
    guint limit = 0; // the time-out source of the settling, while it is pending
};

void navigate_after_blocked_second(Floor& floor) {
    std::this_thread::sleep_for(HOOK_SECOND);
    webkit_web_view_load_uri(floor.view, floor.url.c_str());
}

// The launcher's engine settings (src/shell/gtk/gtk_window.cpp): where its web context keeps
// its data, and the hardware-acceleration policy of its web views.
WebKitWebView* new_web_view() {
    gchar* folder = g_build_filename(g_get_user_data_dir(), DATA_FOLDER, nullptr);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", folder, "base-cache-directory", folder, nullptr);
    g_free(folder);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // The context stays for the life of the program, as the launcher keeps its contexts.
    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return view;
}

void on_first_load(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED)
        static_cast<Floor*>(data)->settled = true;
}

} // namespace

int main(int argc, char** argv) {
    const bool ordered = argc == 4 && std::strcmp(argv[1], "--ordered") == 0;
    if (argc != 3 && !ordered) {
        std::fprintf(stderr, "usage: floor [--ordered] BRIDGE_JS URL\n");
        return 2;
    }
    Floor floor;
    floor.url = argv[argc - 1];
    gchar* bridge = nullptr;
    if (!g_file_get_contents(argv[argc - 2], &bridge, nullptr, nullptr)) {
        std::fprintf(stderr, "floor: cannot read %s\n", argv[argc - 2]);
        return 2;
    }
    if (ordered)
        std::this_thread::sleep_for(SERVER_WAIT);

    int no_args = 0;
    gtk_init(&no_args, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    floor.view = new_web_view();
    WebKitUserScript* script =
        webkit_user_script_new(bridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(floor.view),
                                           script);
    webkit_user_script_unref(script);
    g_free(bridge);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(floor.view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);

    if (!ordered) {
        webkit_web_view_load_uri(floor.view, floor.url.c_str());
    } else {
        // The web process starts on an empty page and paints once before the loop blocks.
        const gulong handler =
            g_signal_connect(floor.view, "load-changed", G_CALLBACK(on_first_load), &floor);
        webkit_web_view_load_uri(floor.view, "about:blank");
        floor.limit = g_timeout_add(
            SETTLE_LIMIT_MS,
            [](gpointer data) -> gboolean {
                auto* floor = static_cast<Floor*>(data);
                floor->settled = true;
                floor->limit = 0;
                return G_SOURCE_REMOVE;
            },
            &floor);
        while (!floor.settled)
            g_main_context_iteration(nullptr, TRUE);
        g_signal_handler_disconnect(floor.view, handler);
        if (floor.limit != 0)
            g_source_remove(floor.limit);
        g_idle_add(
            [](gpointer data) -> gboolean {
                navigate_after_blocked_second(*static_cast<Floor*>(data));
                return G_SOURCE_REMOVE;
            },
            &floor);
    }
    gtk_main();
    return 0;
}
