#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/agenda/event_lists.hpp"
#include "records/events.hpp"
#include "records/sheets.hpp"
#include "records/stats.hpp"

/// Figures about a student's year of timetable. Everything here is pure, and the same events always give the same
/// figures, whatever the order in which maps are walked.
namespace kova::stats {

/// The figures of `events`, which are deduplicated in place. `sheet_units` are the course units of the student's
/// attendance sheet, which name the codes; `teacher_photos` is left empty.
[[nodiscard]] ScheduleStats compute_stats(agenda::Events& events, std::span<const SheetUe> sheet_units);

/// "14/03/2025" for "20250314", whether or not the day exists. Any other text comes back as it is.
[[nodiscard]] std::string format_event_date(std::string_view date);

/// Minutes since midnight of "08:30", "8" or "08:30:00". The hours must read; minutes that do not count as 0.
[[nodiscard]] std::optional<std::int32_t> hhmm_minutes(std::string_view clock);

/// From start to end, or one hour when they do not tell.
[[nodiscard]] double event_hours(const AgendaEvent& event);

/// "08h05" for 485; a dash outside a day.
[[nodiscard]] std::string format_clock(std::int32_t minutes);

/// The group of a portal's type: "TD 2" is "TD", "Cours" is "CM", and a type it does not know stays as it is.
[[nodiscard]] std::string event_type_label(std::string_view type);

/// The most days without courses between two neighbours of `dates`, which are sorted, or `start` if that is more.
[[nodiscard]] std::int32_t longest_free_streak(std::span<const Date> dates, std::int32_t start);

struct CourseUnitGroup {
    /// A code, or a title.
    std::string key;
    bool coded = false;
    std::string label;
    double hours = 0;
    std::uint64_t count = 0;
};

/// By hours, most first, then by label. Events with a code are grouped by it and named from `sheet_units`; the others
/// by their title.
[[nodiscard]] std::vector<CourseUnitGroup> group_course_units(std::span<const AgendaEvent> events,
                                                              std::span<const SheetUe> sheet_units);

struct EventTypeGroup {
    std::string label;
    /// The portal's own texts, sorted.
    std::vector<std::string> types;
    double hours = 0;
    std::uint64_t count = 0;
};

/// By hours, most first, then by label. Events without a type are left out.
[[nodiscard]] std::vector<EventTypeGroup> group_event_types(std::span<const AgendaEvent> events);

}  // namespace kova::stats
