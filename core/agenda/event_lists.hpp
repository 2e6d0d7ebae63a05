#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/agenda/calendar.hpp"
#include "records/events.hpp"

namespace kova::agenda {

using Events = std::vector<AgendaEvent>;

/// By date, then by start, both as texts. Equal events keep their order.
void sort_events(Events& events);

/// Keeps the first of the events that share an id, a date and a start.
void dedup_events(Events& events);

/// `fresh` and those of `stored` whose id it does not have, sorted.
[[nodiscard]] Events event_id_set(std::span<const AgendaEvent> stored, Events fresh);

/// The events of the seven days from `monday` on, in their order.
[[nodiscard]] Events events_in_week(std::span<const AgendaEvent> events, Date monday);

/// From the earliest readable date of `events` to the latest.
[[nodiscard]] std::optional<DateWindow> date_span(std::span<const AgendaEvent> events);

/// Resits appear in everybody's timetable as an invigilation, whoever has to sit them.
[[nodiscard]] bool is_resit_invigilation(const AgendaEvent& event);
[[nodiscard]] Events drop_resit_invigilations(Events events);

/// Each text trimmed, without those that are blank. The views point into `texts`.
[[nodiscard]] std::vector<std::string_view> trimmed_non_empty(std::span<const std::string> texts);

}  // namespace kova::agenda
