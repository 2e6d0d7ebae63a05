#pragma once

#include <optional>
#include <string>
#include <string_view>

/// What the grades read from the portal's other pages, as plain text: the report viewer, and the course catalogue
/// where a unit's credits are printed.
namespace kova::grades {

/// The address prefix under which the viewer page offers its exports, with its JSON-escaped "&" restored. Empty when
/// the page names none.
[[nodiscard]] std::optional<std::string> export_url_base(std::string_view viewer_page);

/// The catalogue element of the first search result whose line names `code`, in any case.
[[nodiscard]] std::optional<std::string> find_catalogue_element_id(std::string_view search_page, std::string_view code);

/// The credits that a course sheet prints: in its labelled field, else a number near a word that speaks of credits.
/// Empty when there is no plausible number, from 0 to 30.
[[nodiscard]] std::optional<double> sheet_credits(std::string_view sheet_page);

}  // namespace kova::grades
