#include "commands.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "platform/json/json.hpp"
#include "platform/url.hpp"

namespace kova::shell {
namespace {

constexpr std::string_view open_url_command = "plugin:opener|open_url";
constexpr std::string_view main_window_label = "main";

/// The notification facility's whole vocabulary. Of these, only showing one and the permission questions mean
/// anything to the desktop's notification service; the others have nothing to act on, and answer null.
constexpr std::array<std::string_view, 17> notification_commands{
    "plugin:notification|batch",
    "plugin:notification|cancel",
    "plugin:notification|check_permissions",
    "plugin:notification|create_channel",
    "plugin:notification|delete_channel",
    "plugin:notification|list_channels",
    "plugin:notification|get_active",
    "plugin:notification|get_pending",
    "plugin:notification|remove_active",
    "plugin:notification|is_permission_granted",
    "plugin:notification|permission_state",
    "plugin:notification|request_permission",
    "plugin:notification|notify",
    "plugin:notification|show",
    "plugin:notification|register_action_types",
    "plugin:notification|register_listener",
    "plugin:notification|remove_listener",
};

/// The user's browser takes web addresses, and only when the page names no program to open them with.
const CommandScope web_addresses{.allowed_urls = {"https://*", "http://*"}, .denied_urls = {}};

/// The one capability: every page of the program's server, at whatever port, shown in the main window. The server's
/// address is compared taken apart, so that "http://127.0.0.1:1@elsewhere/" is not mistaken for it.
bool capability_fits(const Caller& caller) {
    if (!glob_matches(main_window_label, caller.window_label)) return false;
    const auto page = Url::parse(caller.page_url);
    return page && page->scheme() == "http" && page->host() == "127.0.0.1" && page->port() && !page->has_credentials();
}

/// Each admitted command, with the scope of its grant, or null.
const std::map<std::string_view, const CommandScope*>& allowed_commands() {
    static const auto commands = [] {
        std::map<std::string_view, const CommandScope*> all{{open_url_command, &web_addresses}};
        for (const auto command : notification_commands) all.emplace(command, nullptr);
        return all;
    }();
    return commands;
}

struct CommandArguments {
    std::optional<std::string> url;
    /// A program to open the address with.
    std::optional<std::string> with;
    std::optional<std::string> title;
    std::optional<std::string> body;
};
KOVA_RECORD(CommandArguments, url, with, title, body);

struct CommandMessage {
    std::string cmd;
    std::optional<CommandArguments> args;
};
KOVA_RECORD(CommandMessage, cmd, args);

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
    return std::ranges::any_of(patterns, [text](const auto& pattern) { return glob_matches(pattern, text); });
}

std::expected<std::string, std::string> open_url(const DesktopServices& services,
                                                 const std::vector<const CommandScope*>& scopes,
                                                 const CommandArguments& arguments) {
    const std::string url = arguments.url.value_or("");
    const bool denied =
        std::ranges::any_of(scopes, [&](const auto* scope) { return any_matches(scope->denied_urls, url); });
    const bool allowed =
        std::ranges::any_of(scopes, [&](const auto* scope) { return any_matches(scope->allowed_urls, url); });
    if (arguments.with || denied || !allowed) return std::unexpected("not allowed to open " + url);
    services.open_outside(url);
    return "null";
}

std::expected<std::string, std::string> notification_command(const DesktopServices& services, std::string_view command,
                                                             const CommandArguments& arguments) {
    const auto name = command.substr(command.find('|') + 1);
    if (name == "notify" || name == "show") {
        if (!arguments.title) return std::unexpected("a notification needs a title");
        services.notifier.notify(*arguments.title, arguments.body.value_or(""));
        return "null";
    }
    if (name == "is_permission_granted") return "true";
    if (name == "request_permission" || name == "permission_state" || name == "check_permissions") {
        return R"("granted")";
    }
    return "null";
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
    // The classic greedy walk with one point to come back to: linear enough for patterns with few stars.
    std::size_t p = 0;
    std::size_t t = 0;
    std::optional<std::pair<std::size_t, std::size_t>> after_star;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            after_star = {++p, t};
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (after_star) {
            p = after_star->first;
            t = ++after_star->second;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::optional<std::vector<const CommandScope*>> admitted_scopes(std::string_view command, const Caller& caller) {
    const auto& allowed = allowed_commands();
    const auto found = allowed.find(command);
    if (found == allowed.end() || !capability_fits(caller)) return std::nullopt;
    std::vector<const CommandScope*> scopes;
    if (found->second != nullptr) scopes.push_back(found->second);
    return scopes;
}

std::expected<std::string, std::string> run_command(const DesktopServices& services, const Caller& caller,
                                                    std::string_view message) {
    const auto call = json::read<CommandMessage>(message);
    if (!call) return std::unexpected("unreadable command");
    const auto scopes = admitted_scopes(call->cmd, caller);
    if (!scopes) return std::unexpected("command not allowed: " + call->cmd);
    const auto arguments = call->args.value_or(CommandArguments{});
    if (call->cmd == open_url_command) return open_url(services, *scopes, arguments);
    return notification_command(services, call->cmd, arguments);
}

}  // namespace kova::shell
