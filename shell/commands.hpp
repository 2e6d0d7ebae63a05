#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notifier.hpp"

/// What the pages may ask of the desktop, through the one command channel of the main window. Pages of the main
/// window, on the program's server, may use the notifications and open http and https addresses in the user's browser.
/// Everything else is refused.
namespace kova::shell {

/// What a call may touch. An open-URL call may open an address that a pattern of `allowed_urls` matches, and that none
/// of `denied_urls` does.
struct CommandScope {
    std::vector<std::string> allowed_urls;
    std::vector<std::string> denied_urls;
};

/// Who is calling: the label of the window and of its web view, and the address of the page.
struct Caller {
    std::string_view window_label;
    std::string_view webview_label;
    std::string_view page_url;
};

/// The scopes of the grants that admit `command` from `caller`, or nothing when no grant does. A command without a
/// scope is admitted with none.
[[nodiscard]] std::optional<std::vector<const CommandScope*>> admitted_scopes(std::string_view command,
                                                                              const Caller& caller);

/// `*` stands for any run of characters, "/" included. The whole of `text` must match, in the same case.
[[nodiscard]] bool glob_matches(std::string_view pattern, std::string_view text);

/// What the desktop does for the commands that it admits.
struct DesktopServices {
    Notifier& notifier;
    /// Hands an address to the system's default handler.
    std::function<void(std::string_view address)> open_outside;
};

/// Answers one message of the channel, `{"cmd": …, "args": {…}}`: the JSON result of the command, or the reason for a
/// refusal.
[[nodiscard]] std::expected<std::string, std::string> run_command(const DesktopServices& services, const Caller& caller,
                                                                  std::string_view message);

}  // namespace kova::shell
