#pragma once

#include <optional>
#include <string_view>

#include "core/agenda/event_lists.hpp"

namespace kova::agenda {

struct WeekPage {
    /// In the order of the grid. It tells no end, room or teacher, and a start is only the hour of the event's row.
    Events events;
    /// False when the page stops short of its closing tag, so that events may be missing.
    bool whole = false;
};

/// Reads the grid of the portal's week page; a page without one has no events. Empty for a page that is far beyond what
/// a timetable can be.
[[nodiscard]] std::optional<WeekPage> parse_agenda_week(std::string_view page);

}  // namespace kova::agenda
