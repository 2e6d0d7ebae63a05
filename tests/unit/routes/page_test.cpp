/*
 * Renders the same page twice through `framed_page`, once as it is and once with an extra sidebar
 * entry and the unlisted mark, then compares the HTML. `navigation_of` reduces each result to its
 * ordered link addresses, so a lost, added or moved entry shows up.
 */
#include "routes/page.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include "support/test_app.hpp"

namespace kova::routes {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// The addresses of the sidebar's links, in their order.
std::vector<std::string> navigation_of(std::string_view html) {
    constexpr std::string_view before = "<a href=\"";
    // The class must follow the address directly. A template that puts another attribute between
    // them drops the link from the result.
    constexpr std::string_view after = "\" class=\"sidebar-link";
    std::vector<std::string> paths;
    for (auto start = html.find(before); start != std::string_view::npos; start = html.find(before, start + 1)) {
        const auto path = html.substr(start + before.size());
        const auto end = path.find('"');
        // `end` is the closing quote, with which `after` also begins. For `/carte"
        // class="sidebar-link` it is 6, and the first six characters, `/carte`, are kept.
        if (path.substr(end).starts_with(after)) paths.emplace_back(path.substr(0, end));
    }
    return paths;
}

TEST(PageFrame, AddsAnEntryAndKeepsSearchEnginesAwayOnlyForThePageThatAsks) {
    const TestApp test;
    const SignedInUser user{"", std::make_shared<const UserSession>(UserSession{.user_id = "42"})};
    const Request request{.nonce = "n"};
    const Page plain{.file = "planning/page.html", .path = "/planning", .title = "Emploi du temps"};
    // A copy changed in two fields alone, so any difference between the two results comes from
    // them.
    Page signing = plain;
    signing.extra_entry = NavigationEntry{"/signature", "~", "Signature"};
    signing.unlisted = true;

    // What the timetable's own template asks for.
    const templates::Values values{{"start_hour", 8},
                                   {"hours", std::vector<templates::Values>()},
                                   {"show_ical_capture", false},
                                   {"login_email", ""},
                                   {"hub_origin", ""}};
    const std::string robots = R"(<meta name="robots" content="noindex, nofollow">)";
    const std::string usual = framed_page(test.app, request, plain, user, values).body;
    EXPECT_THAT(usual, Not(HasSubstr(robots)));
    EXPECT_THAT(navigation_of(usual), ElementsAre("/planning", "/grades", "/emargement", "/annuaire", "/carte",
                                                  "/stats", "/profil", "/auth/logout"));

    // The extra entry must land between `/emargement` and `/annuaire`, leaving the others in their
    // order.
    const std::string asked = framed_page(test.app, request, signing, user, values).body;
    EXPECT_THAT(asked, HasSubstr(robots));
    EXPECT_THAT(navigation_of(asked), ElementsAre("/planning", "/grades", "/emargement", "/signature", "/annuaire",
                                                  "/carte", "/stats", "/profil", "/auth/logout"));
}

}  // namespace
}  // namespace kova::routes
