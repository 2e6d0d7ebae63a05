/*
 * Decides when an event needs its detail page, merges that detail in, and says how long a detail
 * may be kept. The two merges differ in who wins: fill_gaps favours the event, backfill_event the
 * detail's teachers and start.
 */
#include "core/agenda/event_details.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/text.hpp"

namespace kova::agenda {
namespace {

using std::chrono::days;

/// "08:30:00" when the first colon of `description` stands in "08:30".
std::optional<std::string> first_time_in(std::string_view description) {
    const auto colon = description.find(':');
    if (colon == std::string_view::npos || colon < 2) return std::nullopt;
    // In "08:30 - 10:15" the colon is at 2, so the cut is "08:30". The colon is part of the cut,
    // which makes substr(3) below valid even at the end of the text.
    const auto time = description.substr(colon - 2, 5);
    if (!text::is_digits(time.substr(0, 2)) || !std::ranges::all_of(time.substr(3), text::is_ascii_digit)) {
        return std::nullopt;
    }
    return std::string(time) + ":00";
}

void fill_times(AgendaEvent& event, std::string_view description) {
    event.start = first_time_in(description).value_or(event.start);
    // Only the text after " - " can give an end; if no time is read there, the end becomes empty.
    if (const auto span = text::split_once(description, " - ")) event.end = first_time_in(span->after).value_or("");
}

}  // namespace

bool needs_detail(const AgendaEvent& event) {
    // all_of holds for an empty list too, so an event without teachers needs its detail as much as
    // one with blank names.
    return !event.id.empty() && (event.end.empty() || std::ranges::all_of(event.teachers, text::is_blank));
}

void fill_gaps(AgendaEvent& event, const EventDetail& detail) {
    if (event.end.empty()) fill_times(event, detail.description);
    if (event.teachers.empty()) event.teachers = detail.teachers;
    if (event.location.empty()) event.location = detail.location;
}

void backfill_event(AgendaEvent& event, const EventDetail& detail) {
    if (!detail.teachers.empty()) event.teachers = detail.teachers;
    if (!detail.start.empty()) event.start = detail.start;
    if (event.end.empty()) event.end = detail.end;
    if (event.location.empty()) event.location = detail.location;
}

std::chrono::seconds year_detail_lifetime(std::string_view day, Date today) {
    const auto date = parse_date_key(day);
    if (date && *date < today) return days(180);
    // Today up to 14 days ahead gets 12 hours, as does an unreadable day; from day 15 on it is
    // three days.
    if (date && *date >= today + days(15)) return days(3);
    return 12h;
}

}  // namespace kova::agenda
