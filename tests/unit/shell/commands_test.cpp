#include "commands.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>

namespace kova::shell {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class RecordingNotifier final : public Notifier {
public:
    void notify(std::string_view title, std::string_view body) override {
        shown.push_back(std::string(title) + "|" + std::string(body));
    }

    std::vector<std::string> shown;
};

constexpr Caller main_page{
    .window_label = "main", .webview_label = "main", .page_url = "http://127.0.0.1:4321/planning"};

struct Commands : testing::Test {
    std::expected<std::string, std::string> run(std::string_view message, const Caller& caller = main_page) {
        return run_command(services, caller, message);
    }

    RecordingNotifier notifier;
    std::vector<std::string> opened;
    DesktopServices services{.notifier = notifier,
                             .open_outside = [this](std::string_view address) { opened.emplace_back(address); }};
};

TEST_F(Commands, PagesOfTheServerInTheMainWindowMayNotify) {
    EXPECT_EQ(run(R"({"cmd":"plugin:notification|notify","args":{"title":"Prochain cours","body":"Dans 9 min"}})"),
              "null");
    EXPECT_EQ(run(R"({"cmd":"plugin:notification|is_permission_granted"})"), "true");
    EXPECT_EQ(run(R"({"cmd":"plugin:notification|request_permission","args":{}})"), R"("granted")");
    EXPECT_THAT(notifier.shown, ElementsAre("Prochain cours|Dans 9 min"));
}

TEST_F(Commands, OnlyWebAddressesOpenOutsideAndOnlyWithoutAProgram) {
    const std::pair<std::string_view, bool> messages[] = {
        {R"({"cmd":"plugin:opener|open_url","args":{"url":"https://veld.norvane.example/"}})", true},
        {R"({"cmd":"plugin:opener|open_url","args":{"url":"http://example.org/a"}})", true},
        {R"({"cmd":"plugin:opener|open_url","args":{"url":"https://x.example/","with":"firefox"}})", false},
        {R"({"cmd":"plugin:opener|open_url","args":{"url":"mailto:a@norvane.example"}})", false},
        {R"({"cmd":"plugin:opener|open_url","args":{"url":"tel:+33100000000"}})", false},
        {R"({"cmd":"plugin:opener|open_url","args":{"url":"file:///etc/passwd"}})", false},
        {R"({"cmd":"plugin:opener|open_url","args":{"url":"HTTPS://x.example/"}})", false},
        {R"({"cmd":"plugin:opener|open_url"})", false},
    };
    for (auto [message, opens] : messages) EXPECT_EQ(run(message).has_value(), opens) << message;
    EXPECT_THAT(opened, ElementsAre("https://veld.norvane.example/", "http://example.org/a"));
}

TEST_F(Commands, EverythingElseIsRefused) {
    const std::string_view messages[] = {
        R"({"cmd":"plugin:opener|open_path","args":{"path":"/etc/passwd"}})",
        R"({"cmd":"plugin:opener|reveal_item_in_dir","args":{"path":"/"}})",
        R"({"cmd":"plugin:window|close"})",
        R"({"cmd":"plugin:event|emit"})",
        R"({"cmd":"plugin:notification|Notify"})",
        R"({"cmd":"plugin:notification"})",
        R"(not json)",
        R"({"args":{}})",
    };
    for (const auto message : messages) EXPECT_FALSE(run(message)) << message;
    EXPECT_THAT(opened, IsEmpty());
}

TEST_F(Commands, OtherWindowsAndOtherOriginsMayCallNothing) {
    const Caller callers[] = {
        {.window_label = "file-0", .webview_label = "file-0", .page_url = "http://127.0.0.1:4321/a.pdf"},
        {.window_label = "Main", .webview_label = "main", .page_url = main_page.page_url},
        {.window_label = "main", .webview_label = "main", .page_url = "http://localhost:4321/"},
        {.window_label = "main", .webview_label = "main", .page_url = "https://127.0.0.1:4321/"},
        {.window_label = "main", .webview_label = "main", .page_url = "http://127.0.0.1/"},
        {.window_label = "main", .webview_label = "main", .page_url = "http://127.0.0.1:1@elsewhere.example/"},
        {.window_label = "main", .webview_label = "main", .page_url = "about:blank"},
    };
    for (const auto& caller : callers) {
        EXPECT_FALSE(run(R"({"cmd":"plugin:notification|notify","args":{"title":"x"}})", caller)) << caller.page_url;
    }
    EXPECT_THAT(notifier.shown, IsEmpty());
    EXPECT_TRUE(run(R"({"cmd":"plugin:notification|is_permission_granted"})",
                    {.window_label = "main", .webview_label = "main", .page_url = "http://127.0.0.1:1/?q#f"}));
}

TEST(Glob, AStarStandsForAnyRunOfCharacters) {
    const std::tuple<std::string_view, std::string_view, bool> cases[] = {
        {"https://*", "https://a/b/c", true},
        {"https://*", "https://", true},
        {"https://*", "http://a", false},
        {"main", "main", true},
        {"main", "main2", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*", "", true},
        {"", "x", false},
    };
    for (auto [pattern, text, matches] : cases)
        EXPECT_EQ(glob_matches(pattern, text), matches) << pattern << " " << text;
}

}  // namespace
}  // namespace kova::shell
