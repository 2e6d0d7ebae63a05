#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "records/events.hpp"

namespace kova::agenda {

struct ScheduleChange {
    enum class Kind : std::uint8_t { added, removed, moved, room_changed };

    Kind kind;
    /// As it now stands, or as it last stood when it was removed.
    EventSnapshot event;
};

[[nodiscard]] std::vector<EventSnapshot> event_views(std::span<const AgendaEvent> events);

/// What happened between two readings of a week: changes in the order of `now`, then removals. A move hides a change
/// of room, and a new end or title alone is no change.
[[nodiscard]] std::vector<ScheduleChange> diff_snapshots(std::span<const EventSnapshot> before,
                                                         std::span<const EventSnapshot> now);

/// A name that the same change keeps from one comparison to the next.
[[nodiscard]] std::string change_key(const ScheduleChange& change);

}  // namespace kova::agenda
