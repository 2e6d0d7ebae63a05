#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/associations.hpp"
#include "records/events.hpp"

/// Reading iCalendar text. Nothing here fails: what is not understood is left out.
namespace kova::ical {

/// Texts are unfolded and unescaped; the two date-times are as the calendar writes them.
struct IcsReaderEvent {
    std::string uid;
    std::string summary;
    std::string description;
    std::string dtstart;
    std::string dtend;
    std::string location;
    std::string url;
};

/// Whether a calendar begins within the first five lines.
[[nodiscard]] bool looks_like_ics(std::string_view calendar);
[[nodiscard]] std::size_t count_ics_events(std::string_view calendar);

/// The events that have a summary and a start, in their order.
[[nodiscard]] std::vector<IcsReaderEvent> parse_ics_events(std::string_view calendar);

/// The events of a student's feed that stand for an event of the portal, by the number that it has there.
[[nodiscard]] FeedEvents parse_feed_events(std::string_view calendar);

/// Empty when the event's start names no day.
[[nodiscard]] std::optional<AssoEvent> asso_event_from_ics(const Asso& asso, IcsReaderEvent event);

}  // namespace kova::ical
