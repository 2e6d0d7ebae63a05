#pragma once

#include <chrono>
#include <string_view>

#include "platform/time.hpp"
#include "records/events.hpp"

namespace kova::agenda {

/// Whether `event` has a detail page, and lacks the end or the teacher that only that page gives.
[[nodiscard]] bool needs_detail(const AgendaEvent& event);

/// Completes an event of a week with its detail. What the event already has stays, but for a start without an end:
/// that is only the hour of its row in the grid.
void fill_gaps(AgendaEvent& event, const EventDetail& detail);

/// Completes an event of the year with its detail, whose teachers and start win.
void backfill_event(AgendaEvent& event, const EventDetail& detail);

/// How long the detail of an event on `day` can be trusted: the past is settled, and the next two weeks move most.
[[nodiscard]] std::chrono::seconds year_detail_lifetime(std::string_view day, Date today);

}  // namespace kova::agenda
