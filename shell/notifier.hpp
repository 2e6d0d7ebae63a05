#pragma once

#include <memory>
#include <string_view>

namespace kova::shell {

/// The desktop's notifications. Called on the main thread.
class Notifier {
public:
    virtual ~Notifier() = default;

    /// Shown if the desktop can; a failure is the desktop's to report, not the caller's.
    virtual void notify(std::string_view title, std::string_view body) = 0;
};

/// Through the session bus's notification service, under the program's name.
[[nodiscard]] std::unique_ptr<Notifier> make_desktop_notifier();

}  // namespace kova::shell
