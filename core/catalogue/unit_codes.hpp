#pragma once

#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "records/catalogue.hpp"
#include "records/events.hpp"

/// The portal's timetable gives no course-unit code, so it is worked out from each event's texts.
namespace kova::catalogue {

using CodeSet = std::set<std::string, std::less<>>;

/// Whether `code` has the shape of a course-unit code.
[[nodiscard]] bool is_valid_ue_code(std::string_view code);
/// A code as a student types it, trimmed and in upper case: 1 to 32 ASCII letters, digits, "-" and "_".
[[nodiscard]] std::optional<std::string> parse_ue_code(std::string_view typed);
/// The valid codes of `catalogue`.
[[nodiscard]] CodeSet known_ue_codes(std::span<const UeListEntry> catalogue);

/// The first of the `known` codes that `phrase` names. "INF 110" names INF110, and so does one of its parts, "INF112".
[[nodiscard]] std::optional<std::string> find_known_ue_code(std::string_view phrase, const CodeSet& known);
/// The same, in the title, the subtitle and the type of `event`.
[[nodiscard]] std::optional<std::string> find_known_ue_code(const AgendaEvent& event, const CodeSet& known);

/// The course units that `events` belong to: by a code in their texts, else by the acronym and the semester of their
/// title, else by its words.
[[nodiscard]] CodeSet resolve_event_codes(std::span<const AgendaEvent> events, std::span<const UeListEntry> catalogue,
                                          std::span<const FicheMatchDoc> index);

}  // namespace kova::catalogue
