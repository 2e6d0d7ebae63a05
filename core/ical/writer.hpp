#pragma once

#include <span>
#include <string>
#include <string_view>

#include "records/events.hpp"

namespace kova::ical {

/// The iCalendar document of `events`, whose times are those of Paris. An event keeps its UID from one call to the
/// next. One without a usable day and start is left out; one without a usable end, or with an end at or before its
/// start, lasts an hour.
[[nodiscard]] std::string write_ics_calendar(std::span<const AgendaEvent> events, std::string_view uid_domain);

}  // namespace kova::ical
