// The yardstick of the desktop program's start: a window with a web view and nothing else, which loads the page given
// as its argument, prints the wall-clock time in milliseconds once the page has loaded, and ends.
//
// Like the desktop program, it has WebKit's network process clear the memory cache before the first load. When that
// process and the web process are launched together instead, about one start in two waits half a second longer for
// the page, which made the yardstick, and every ratio to it, swing by a factor of two from one start to the next.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

struct Start {
    WebKitWebView* view;
    const char* address;
};

void on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer /*unused*/) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    std::fflush(stdout);
    gtk_main_quit();
}

void on_cache_cleared(GObject* manager, GAsyncResult* result, gpointer data) {
    const auto* start = static_cast<const Start*>(data);
    (void)webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
    webkit_web_view_load_uri(start->view, start->address);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(&argc, &argv)) {
        std::fputs("usage: kova-bare-window <address>, with a display\n", stderr);
        return EXIT_FAILURE;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    gtk_widget_show_all(window);
    Start start{WEBKIT_WEB_VIEW(view), argv[1]};
    webkit_website_data_manager_clear(webkit_web_view_get_website_data_manager(start.view),
                                      WEBKIT_WEBSITE_DATA_MEMORY_CACHE, 0, nullptr, on_cache_cleared, &start);
    gtk_main();
    return EXIT_SUCCESS;
}
