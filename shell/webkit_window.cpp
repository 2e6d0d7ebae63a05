// The windows, with GTK 3 and WebKitGTK 4.1.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "glib_ptr.hpp"
#include "navigation.hpp"
#include "page_script.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "window.hpp"

namespace kova::shell {
namespace {

constexpr log::Target logger{"kova::shell"};

constexpr std::string_view window_title = "KOVA";
constexpr std::string_view channel_name = "kova";
constexpr int main_width = 1280;
constexpr int main_height = 820;
constexpr int file_width = 900;
constexpr int file_height = 1000;
// HTTP's client and server errors start at 400. `is_download` leaves such answers in the window,
// while 399 and below go on to its other checks.
constexpr unsigned first_error_status = 400;
/// Why a download was given up before WebKit wrote anything, kept on the download for its "failed" signal.
constexpr const char* failure_reason_key = "kova-failure-reason";
/// In the static folder, which is the working folder's "static".
constexpr const char* window_icon = "static/icons/icon-192.png";

/// What every start begins without. The stored cache goes too when another build filled it (cache_stamp.hpp): a new
/// build may bring new pages and scripts, which no cached copy may hide. Emptying it takes longer than the rest.
constexpr auto data_cleared_at_start = static_cast<WebKitWebsiteDataTypes>(
    WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS);

// The C getters may return null, from which a string_view must not be built. The result only
// borrows the text and must not outlive its owner.
std::string_view text_or_empty(const char* text) {
    return text == nullptr ? std::string_view() : std::string_view(text);
}

// The view points into the request that the action holds, so it is good only while the action
// lives. Code that needs the address for longer has to copy it.
std::string_view uri_of(WebKitNavigationAction* action) {
    return text_or_empty(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
}

/// An answer that a window cannot show, or that asks to be saved: the server's sheets come as attachments. An error
/// stays in the window, where the student can read it.
bool is_download(WebKitResponsePolicyDecision* decision) {
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    // This comes before the other checks because an error page may itself have an unsupported type
    // or an attachment header, and would then be saved instead of shown.
    if (webkit_uri_response_get_status_code(response) >= first_error_status) return false;
    if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (headers == nullptr) return false;
    const auto disposition = text_or_empty(soup_message_headers_get_one(headers, "Content-Disposition"));
    // Header values may differ in case and carry parameters: `Attachment; filename="a.pdf"` is
    // lowered and matches by its start. `inline`, or no header at all, gives false.
    return text::ascii_lower(text::trim(disposition)).starts_with("attachment");
}

/// Runs `source` first in every page that `content` serves, in the order the scripts were added.
void add_user_script(WebKitUserContentManager* content, std::string_view source) {
    // The C interface needs a terminated string, which a string_view does not promise, hence the
    // copy.
    const std::string text(source);
    // Only the top frame gets the script, not the frames inside a page. The two null lists set no
    // limit on addresses, so it runs whatever page the view loads.
    WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    // The content manager keeps its own reference, so the one from the constructor is given back
    // here.
    webkit_user_script_unref(script);
}

/// What the file system of `folder` takes as the longest name, or the usual limit when it does not say.
std::size_t longest_file_name(const std::filesystem::path& folder) {
    // `pathconf` returns -1 both on failure and when there is no fixed limit; both lead to the
    // usual length. A reported 255 is taken as it is.
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : usual_longest_file_name;
}

// Holds the web profile, the main window and the state of the first page load. That load waits for
// two events that may come in either order: the pages arriving through `show`, and the end of the
// clearing started by `open`. Signal handlers and the clearing callback receive the object's bare
// address, so it must neither move nor go away while the main loop can still call them.
class WebKitWindows final : public Windows {
public:
    WebKitWindows(MainWindowOptions options, const DesktopServices& services)
        : options_(std::move(options)), services_(services) {}

    WebKitWindows(const WebKitWindows&) = delete;
    WebKitWindows& operator=(const WebKitWindows&) = delete;

    // The widgets stay: the process ends with the main window, and taking them apart would only slow that down.
    ~WebKitWindows() override = default;

    // The order is fixed by what each step is built from: the context needs the data manager, and
    // the main view needs the context. A profile that cannot be made ends the call before any
    // widget exists or any signal is connected.
    std::expected<void, std::string> open() {
        if (auto made = make_profile(); !made) return made;
        context_.reset(webkit_web_context_new_with_website_data_manager(data_manager_.get()));
        // Connected to the context rather than to a view, so one handler serves the downloads of
        // the main window and of the file windows, whose related views share this context.
        g_signal_connect(context_.get(), "download-started", G_CALLBACK(on_download_started), this);

        GError* error = nullptr;
        if (!gtk_window_set_default_icon_from_file(window_icon, &error)) {
            logger.warn("the windows have no icon of their own", {{"error", error->message}});
            g_error_free(error);
        }
        main_view_ = make_main_view();
        main_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(main_window_), window_title.data());
        gtk_window_set_default_size(GTK_WINDOW(main_window_), main_width, main_height);
        gtk_container_add(GTK_CONTAINER(main_window_), GTK_WIDGET(main_view_));
        g_signal_connect(main_window_, "delete-event", G_CALLBACK(on_main_close), this);
        gtk_widget_show_all(main_window_);

        // Kept in a member because the clearing ends after this method has returned, and
        // `on_start_data_cleared` must then know whether the stored cache was part of it.
        clearing_stored_cache_ = !cache_is_current(options_.cache_stamp);
        const auto cleared =
            clearing_stored_cache_
                ? static_cast<WebKitWebsiteDataTypes>(data_cleared_at_start | WEBKIT_WEBSITE_DATA_DISK_CACHE)
                : data_cleared_at_start;
        // A time span of 0 clears entries of whatever age. The call returns at once and its
        // callback comes through the main loop, which is why the first load is held back until
        // `engine_ready_` is set.
        webkit_website_data_manager_clear(data_manager_.get(), cleared, 0, nullptr, on_start_data_cleared, this);
        return {};
    }

    // The script is added before the load because user scripts reach only documents loaded
    // afterwards. If the clearing is already over, the page loads here; if not,
    // `on_start_data_cleared` finds `pages_` filled and loads it. Both run on the main thread, so
    // exactly one of them does it and no lock is needed. A second call would add the script again.
    void show(ServerPages pages) override {
        pages_ = std::move(pages);
        add_user_script(webkit_web_view_get_user_content_manager(main_view_), pages_->page_script);
        if (engine_ready_) load_first_page();
    }

    void run() override { gtk_main(); }

private:
    std::expected<void, std::string> make_profile() {
        for (const auto& folder : {options_.profile_folder, options_.cache_folder}) {
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            // Replaces the folder's mode with 0700, also when the folder was there before with
            // wider rights. The cache folder gets the same treatment as the profile.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
            if (error) return std::unexpected(fmt::format("{}: {}", folder.string(), error.message()));
        }
        const auto profile = options_.profile_folder.string();
        const auto cache = options_.cache_folder.string();
        data_manager_.reset(webkit_website_data_manager_new("base-data-directory", profile.c_str(),
                                                            "base-cache-directory", cache.c_str(), nullptr));
        // Without a file of its own WebKit keeps cookies in memory, and the restored session would be out of reach.
        const auto cookies = (options_.profile_folder / "cookies.sqlite").string();
        // The data manager must exist by now, since the cookie manager is its part, and this runs
        // before any view is made, so the first request already finds the cookies of the last run.
        webkit_cookie_manager_set_persistent_storage(
            webkit_website_data_manager_get_cookie_manager(data_manager_.get()), cookies.c_str(),
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        return {};
    }

    WebKitWebView* make_main_view() {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        // The page script follows once the server has started (`show`).
        add_user_script(content, desktop_interface_script());
        // The part after `::` is the signal's detail: the handler hears only messages posted to
        // the `kova` channel. It is connected before the channel is registered, so no message can
        // arrive unheard.
        const std::string signal = fmt::format("script-message-with-reply-received::{}", channel_name);
        g_signal_connect(content, signal.c_str(), G_CALLBACK(on_command), this);
        // A null world name means the page's own script world, so the server's pages can reach the
        // channel directly.
        webkit_user_content_manager_register_script_message_handler_with_reply(content, channel_name.data(), nullptr);

        // The context and the content manager can be set only while the view is being constructed,
        // hence `g_object_new` with properties instead of later setters.
        auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                                  "user-content-manager", content, nullptr));
        // The view holds its own reference to the content manager, so this drops ours and leaves
        // the view as its owner.
        g_object_unref(content);
        g_signal_connect(view, "decide-policy", G_CALLBACK(on_main_policy), this);
        g_signal_connect(view, "create", G_CALLBACK(on_create), this);
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
        return view;
    }

    /// A related view shares the main view's cookies and storage. Its own content manager keeps the page script and
    /// the command channel out: a file window may call nothing.
    GtkWidget* open_file_window(WebKitNavigationAction* action) {
        const std::string label = next_file_window_label();
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        // WebKit requires the view returned from "create" to be related to the one that asked. It
        // also loads the requested address into it by itself, so this method starts no load.
        auto* view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", main_view_, "user-content-manager", content, nullptr));
        g_object_unref(content);
        g_signal_connect(view, "decide-policy", G_CALLBACK(on_file_policy), this);
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // The label serves as the widget's name, by which `close_file_window` later tells a file
        // window from the main one.
        gtk_widget_set_name(window, label.c_str());
        gtk_window_set_title(GTK_WINDOW(window), window_title.data());
        gtk_window_set_default_size(GTK_WINDOW(window), file_width, file_height);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        // The window is not shown yet: `on_file_ready` does that once WebKit knows the size and
        // position the page asked for.
        g_signal_connect(view, "ready-to-show", G_CALLBACK(on_file_ready), window);
        // Swapped, the window takes the place of the view as first argument, so a page that closes
        // itself destroys the whole window and not just its view.
        g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
        logger.debug("file window", {{"label", label}, {"address", loggable_url(uri_of(action))}});
        return GTK_WIDGET(view);
    }

    // A failed clearing is logged and leaves the stamp unmarked, since old copies may still be in
    // the cache. The engine counts as ready either way; otherwise the main window would stay blank
    // for good.
    static void on_start_data_cleared(GObject* manager, GAsyncResult* result, gpointer self) {
        auto* windows = static_cast<WebKitWindows*>(self);
        GError* error = nullptr;
        if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error)) {
            logger.warn("cache not cleared", {{"error", error->message}});
            g_error_free(error);
        } else if (windows->clearing_stored_cache_) {
            mark_cache_current(windows->options_.cache_stamp);
        }
        windows->engine_ready_ = true;
        if (windows->pages_) windows->load_first_page();
    }

    void load_first_page() { webkit_web_view_load_uri(main_view_, pages_->address.c_str()); }

    /// The server's port, which no page can be of before `show`.
    [[nodiscard]] std::uint16_t port() const { return pages_ ? pages_->port : 0; }

    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer /*unused*/) {
        // WebKit also reports the start, redirects and the commit of a load; only its end is
        // logged. A failed load ends with this event too.
        if (event != WEBKIT_LOAD_FINISHED) return;
        logger.debug("page loaded", {{"address", loggable_url(text_or_empty(webkit_web_view_get_uri(view)))}});
    }

    // TRUE keeps GTK from destroying the window, so the view and its handlers stay valid. Hiding
    // it makes it vanish at once, and quitting the loop lets `run` return.
    static gboolean on_main_close(GtkWidget* window, GdkEvent* /*event*/, gpointer /*self*/) {
        gtk_widget_hide(window);
        gtk_main_quit();
        return TRUE;
    }

    // Decides only navigations within the main view. FALSE leaves the other kinds to WebKit:
    // responses get its default treatment, and requests for a new window go on to `on_create`. For
    // a navigation, each case settles the decision itself, and TRUE tells WebKit so. An address
    // opened outside is also ignored here, so that the main window keeps its page.
    static gboolean on_main_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
        auto* windows = static_cast<WebKitWindows*>(self);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        const auto address = uri_of(webkit_navigation_policy_decision_get_navigation_action(navigation));
        switch (navigation_decision(address, windows->port())) {
            case Navigation::stay: webkit_policy_decision_use(decision); break;
            case Navigation::open_outside:
                open_outside(address);
                webkit_policy_decision_ignore(decision);
                break;
            case Navigation::refuse: webkit_policy_decision_ignore(decision); break;
        }
        return TRUE;
    }

    static gboolean on_file_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer /*self*/) {
        if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // Only the answer for the window's own document may become a download. Images, scripts and
        // inner frames fall through to WebKit's default, as does a document that the window can
        // show.
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response) || !is_download(response)) {
            return FALSE;
        }
        // Turns the answer already under way into a download, which then reaches
        // `on_download_started` through the context.
        webkit_policy_decision_download(decision);
        return TRUE;
    }

    // A returned view becomes the new window's content; null tells WebKit that no window opens.
    // For `load_in_main` the main view therefore takes over the address itself, copied into a
    // string because the C call needs a terminated one.
    static GtkWidget* on_create(WebKitWebView* /*view*/, WebKitNavigationAction* action, gpointer self) {
        auto* windows = static_cast<WebKitWindows*>(self);
        const auto address = uri_of(action);
        switch (new_window_decision(address, windows->port())) {
            case NewWindow::file_window: return windows->open_file_window(action);
            case NewWindow::load_in_main:
                webkit_web_view_load_uri(windows->main_view_, std::string(address).c_str());
                return nullptr;
            case NewWindow::open_outside: open_outside(address); return nullptr;
            case NewWindow::refuse: return nullptr;
        }
        return nullptr;
    }

    static void on_file_ready(WebKitWebView* view, gpointer window) {
        WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
        GdkRectangle geometry{};
        webkit_window_properties_get_geometry(properties, &geometry);
        // A page that asked for 600 by 400 gets that size. When either side is 0, the default of
        // 900 by 1000 stays as a whole.
        if (geometry.width > 0 && geometry.height > 0) {
            gtk_window_resize(GTK_WINDOW(window), geometry.width, geometry.height);
        }
        // Position 0, 0 counts as not asked for, which leaves the placing to the window manager.
        if (geometry.x != 0 || geometry.y != 0) gtk_window_move(GTK_WINDOW(window), geometry.x, geometry.y);
        gtk_widget_show_all(GTK_WIDGET(window));
    }

    // Each path answers through `reply` before returning TRUE, which tells WebKit that the message
    // is dealt with. The page's promise is fulfilled with the command's text or rejected with the
    // reason.
    static gboolean on_command(WebKitUserContentManager* /*content*/, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self) {
        auto* windows = static_cast<WebKitWindows*>(self);
        if (!jsc_value_is_string(message)) {
            webkit_script_message_reply_return_error_message(reply, "unreadable command");
            return TRUE;
        }
        const GlibText text(jsc_value_to_string(message));
        // The address comes from the view and not from the message, so a command is judged by the
        // page that is really loaded.
        const Caller caller{.window_label = "main",
                            .webview_label = "main",
                            .page_url = text_or_empty(webkit_web_view_get_uri(windows->main_view_))};
        // Runs inside the signal handler on the main thread: the windows do not react until the
        // command returns.
        const auto answer = run_command(windows->services_, caller, text.view());
        if (!answer) {
            logger.debug("command refused", {{"reason", answer.error()}});
            webkit_script_message_reply_return_error_message(reply, answer.error().c_str());
            return TRUE;
        }
        // A script value belongs to one context, so the answer is built in that of the message.
        // The pointer drops our reference once the reply has been given the value.
        const GObjectPtr<JSCValue> value(jsc_value_new_string(jsc_value_get_context(message), answer->c_str()));
        webkit_script_message_reply_return_value(reply, value.get());
        return TRUE;
    }

    static void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer self) {
        // Keeps WebKit from replacing a file that appears between the search for a free name and
        // the writing.
        webkit_download_set_allow_overwrite(download, FALSE);
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_download_destination), self);
        g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), self);
        g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), self);
    }

    static gboolean on_download_destination(WebKitDownload* download, gchar* suggested, gpointer self) {
        auto* windows = static_cast<WebKitWindows*>(self);
        const auto& folder = windows->options_.downloads_folder;
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        // The callback tells `download_destination` whether a name is taken. `symlink_status` does
        // not follow links, so even a link that leads nowhere counts as taken.
        const auto path = download_destination(folder, text_or_empty(suggested), longest_file_name(folder),
                                               [](const auto& candidate) -> std::expected<bool, std::error_code> {
                                                   std::error_code error;
                                                   const auto status =
                                                       std::filesystem::symlink_status(candidate, error);
                                                   if (std::filesystem::exists(status)) return true;
                                                   // The type is checked rather than `error`, which may
                                                   // be set for a missing file as well. Only other
                                                   // failures, such as a folder that may not be
                                                   // searched, go back as errors.
                                                   if (status.type() == std::filesystem::file_type::not_found) {
                                                       return false;
                                                   }
                                                   return std::unexpected(error);
                                               });
        if (!path) {
            // Cancelled, the download ends through "failed", which announces it with this reason.
            g_object_set_data_full(G_OBJECT(download), failure_reason_key, g_strdup(path.error().message().c_str()),
                                   g_free);
            webkit_download_cancel(download);
            return TRUE;
        }
        const GlibText uri(g_filename_to_uri(path->c_str(), nullptr, nullptr));
        webkit_download_set_destination(download, uri.get());
        return TRUE;
    }

    static void on_download_finished(WebKitDownload* download, gpointer self) {
        // "failed" comes before "finished" when the download fails.
        if (g_object_get_data(G_OBJECT(download), "kova-failed") != nullptr) return;
        auto* windows = static_cast<WebKitWindows*>(self);
        const GlibText path(g_filename_from_uri(webkit_download_get_destination(download), nullptr, nullptr));
        windows->services_.notifier.notify("Document enregistré", path.view());
        close_file_window(download);
    }

    static void on_download_failed(WebKitDownload* download, GError* error, gpointer self) {
        // Set first, so that the "finished" signal that follows does not announce a saved
        // document. Only its being non-null matters; the download's own address serves as a handy
        // value.
        g_object_set_data(G_OBJECT(download), "kova-failed", download);
        auto* windows = static_cast<WebKitWindows*>(self);
        const auto* reason = static_cast<const char*>(g_object_get_data(G_OBJECT(download), failure_reason_key));
        // A reason left by `on_download_destination` wins, because WebKit's own error would then
        // only say that the download was cancelled.
        const char* message = reason != nullptr ? reason : error->message;
        logger.warn("download failed", {{"error", message}});
        windows->services_.notifier.notify("Document non enregistré", message);
        close_file_window(download);
    }

    /// The window that asked for a download stays blank, so it goes once the download is over.
    static void close_file_window(WebKitDownload* download) {
        WebKitWebView* view = webkit_download_get_web_view(download);
        // A download need not have a view, and then there is no window to close.
        if (view == nullptr) return;
        GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
        // For a view outside any window GTK returns the topmost widget, which may be the view
        // itself, hence the type check. The name check spares the main window when the download
        // began there.
        if (GTK_IS_WINDOW(window) && std::string_view(gtk_widget_get_name(window)).starts_with("file-")) {
            gtk_widget_destroy(window);
        }
    }

    MainWindowOptions options_;
    const DesktopServices& services_;
    GObjectPtr<WebKitWebsiteDataManager> data_manager_;
    GObjectPtr<WebKitWebContext> context_;
    // Not owned through these pointers: GTK keeps the top-level window, and the window keeps the
    // view. They stay valid because closing only hides the window.
    WebKitWebView* main_view_ = nullptr;
    GtkWidget* main_window_ = nullptr;
    bool clearing_stored_cache_ = false;
    // Empty until `show`. Its being filled is what `on_start_data_cleared` and `port` go by.
    std::optional<ServerPages> pages_;
    /// Once the data of the last start is cleared: a page loaded before would not wait for it.
    bool engine_ready_ = false;
};

}  // namespace

// The opening is separate from the constructor so that its failure can be returned. On failure the
// object is destroyed, which is harmless to GTK because no handler has its address yet.
std::expected<std::unique_ptr<Windows>, std::string> open_main_window(MainWindowOptions options,
                                                                      const DesktopServices& services) {
    auto windows = std::make_unique<WebKitWindows>(std::move(options), services);
    if (auto opened = windows->open(); !opened) return std::unexpected(opened.error());
    return windows;
}

// GTK takes its own options out of the arguments, hence the references. Unlike `gtk_init`, this
// call returns on failure instead of ending the program.
bool connect_to_display(int& argc, char**& argv) {
    return gtk_init_check(&argc, &argv) != FALSE;
}

void open_outside(std::string_view address) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(std::string(address).c_str(), nullptr, &error)) {
        logger.warn("no program opened the address", {{"address", loggable_url(address)}, {"error", error->message}});
        g_error_free(error);
    }
}

}  // namespace kova::shell
