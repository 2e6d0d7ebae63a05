#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/log.hpp"
#include "platform/templates.hpp"
#include "routes/handler.hpp"

/// A page is a folder of templates/, a `Page` and a handler that passes it to one of these functions. Its data arrive
/// later, through its script. templates/README.md shows how to write one.
namespace kova::routes {

constexpr std::string_view teal_theme = "#009688";
constexpr std::string_view violet_theme = "#7c5cff";

/// What the head offers to a phone that puts the page on its home screen.
enum class Installation : std::uint8_t { none, icon, full_screen };

struct NavigationEntry {
    std::string_view path;
    /// One character.
    std::string_view icon;
    std::string_view label;
};

struct Page {
    /// Its template, as in "planning/page.html".
    std::string_view file;
    /// Its address, which marks its entry in the navigation.
    std::string_view path;
    /// Follows "KOVA - " in the title of the document.
    std::string_view title;
    std::string_view theme_color = violet_theme;
    Installation installation = Installation::full_screen;
    /// The text of the top bar on a narrow screen.
    std::string_view brand = "KOVA";
    /// The address of a library's style sheet, which comes before ours so that ours can overrule it.
    std::string_view library_style;
    /// An entry that only this page has, after that of the attendance sheets.
    std::optional<NavigationEntry> extra_entry;
    /// Asks search engines to leave the page out.
    bool unlisted = false;
    /// Where, and in which words, a failure to render is logged.
    log::Target logger{"kova::routes::pages"};
    std::string_view render_failure = "template render failed";
};

/// Parses the templates of every page, which the first page to be rendered would otherwise wait for. Any thread may
/// call.
void prepare_pages();

/// Renders a page without the frame. Besides `values`, its template may use `nonce` and the flag `local`.
[[nodiscard]] Response public_page(const AppState& app, const Request& request, const Page& page,
                                   templates::Values values = {});

/// Renders a page in the frame, for `user`. Its template may also use the flag `is_admin`.
[[nodiscard]] Response framed_page(const AppState& app, const Request& request, const Page& page,
                                   const SignedInUser& user, templates::Values values = {});

/// The whole handler of a page that any student may see and that has no values: others are sent to sign in.
[[nodiscard]] Response signed_in_page(const AppState& app, const Request& request, const Page& page);

}  // namespace kova::routes
