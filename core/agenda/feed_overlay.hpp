#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/agenda/calendar.hpp"
#include "core/agenda/event_lists.hpp"
#include "records/events.hpp"

/// A student's own feed is more exact than the portal's grid, and tells which events of a list that a whole group
/// shares are that student's. An empty feed means that the student has none.
namespace kova::agenda {

/// Gives the events that `feed` knows its date and its times.
void retime_from_feed(Events& events, const FeedEvents& feed);
/// The same, and its room where it names one.
void overlay_feed_times(Events& events, const FeedEvents& feed);

/// Whether `feed` has an event within `window` that is missing from `events`.
[[nodiscard]] bool window_has_days(std::span<const AgendaEvent> events, const FeedEvents& feed, DateWindow window);

/// A student's view of `events`, without learners. With a feed these are the events that it lists, overlaid and in
/// their order, then, sorted, those within `window` that only the feed has.
[[nodiscard]] Events merge_feed_into_events(Events events, const FeedEvents& feed, std::optional<DateWindow> window);

/// The ids of the events that a student takes part in: all of the feed's or, without one, those of `events`.
[[nodiscard]] std::vector<std::string> own_event_ids(std::span<const AgendaEvent> events, const FeedEvents& feed);

}  // namespace kova::agenda
