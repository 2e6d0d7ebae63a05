// Notifications, with libnotify.

#include <string>

#include <libnotify/notify.h>

#include "glib_ptr.hpp"
#include "notifier.hpp"
#include "platform/log.hpp"

namespace kova::shell {
namespace {

constexpr log::Target logger{"kova::shell"};

// The object's lifetime brackets the library's: the constructor starts libnotify and the
// destructor shuts it down. Copying is deleted because the end of one copy would shut the library
// down under the other.
class DesktopNotifier final : public Notifier {
public:
    DesktopNotifier() { notify_init("KOVA"); }
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;
    ~DesktopNotifier() override { notify_uninit(); }

    void notify(std::string_view title, std::string_view body) override {
        // libnotify reads up to a terminating null, which a string_view does not promise, so both
        // texts are copied first.
        const std::string summary(title);
        const std::string text(body);
        const GObjectPtr<NotifyNotification> notification(
            notify_notification_new(summary.c_str(), text.c_str(), nullptr));
        GError* error = nullptr;
        // A failed call fills the error, which is ours to free once logged.
        if (!notify_notification_show(notification.get(), &error)) {
            logger.warn("notification not shown", {{"error", error->message}});
            g_error_free(error);
        }
    }
};

}  // namespace

std::unique_ptr<Notifier> make_desktop_notifier() {
    return std::make_unique<DesktopNotifier>();
}

}  // namespace kova::shell
