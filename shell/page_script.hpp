#pragma once

#include <string>
#include <string_view>

namespace kova::shell {

/// The script that runs first in every page of the main window: it carries `local_token` as `window.__KOVA_LOCAL`, as
/// the cookie kova_local and as the header X-Kova-Local of the page's own requests, keeps links and windows to the
/// window rules, and loads the notifier.
[[nodiscard]] std::string init_script(std::string_view local_token);

/// The desktop's interface in the page, window.kovaDesktop, which talks to the command channel.
[[nodiscard]] std::string_view desktop_interface_script();

}  // namespace kova::shell
