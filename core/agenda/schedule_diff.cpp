#include "core/agenda/schedule_diff.hpp"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

namespace kova::agenda {
namespace {

using Kind = ScheduleChange::Kind;

std::optional<Kind> change_between(const EventSnapshot* before, const EventSnapshot& now) {
    if (!before) return Kind::added;
    if (before->date != now.date || before->start != now.start) return Kind::moved;
    if (before->location != now.location) return Kind::room_changed;
    return std::nullopt;
}

}  // namespace

std::vector<EventSnapshot> event_views(std::span<const AgendaEvent> events) {
    std::vector<EventSnapshot> snapshots;
    snapshots.reserve(events.size());
    for (const auto& event : events) {
        snapshots.push_back({.id = event.id,
                             .date = event.date,
                             .start = event.start,
                             .end = event.end,
                             .location = event.location,
                             .title = event.title});
    }
    return snapshots;
}

std::vector<ScheduleChange> diff_snapshots(std::span<const EventSnapshot> before, std::span<const EventSnapshot> now) {
    std::unordered_map<std::string_view, const EventSnapshot*> known;
    for (const auto& event : before) known[event.id] = &event;

    std::vector<ScheduleChange> changes;
    std::unordered_set<std::string_view> present;
    for (const auto& event : now) {
        present.insert(event.id);
        if (const auto kind = change_between(known[event.id], event)) changes.push_back({*kind, event});
    }
    for (const auto& event : before) {
        if (!present.contains(event.id)) changes.push_back({Kind::removed, event});
    }
    return changes;
}

std::string change_key(const ScheduleChange& change) {
    const auto& event = change.event;
    switch (change.kind) {
        case Kind::added: return fmt::format("add:{}:{}:{}:{}", event.id, event.date, event.start, event.location);
        case Kind::removed: return fmt::format("rm:{}:{}", event.id, event.date);
        case Kind::moved: return fmt::format("move:{}:{}:{}:{}", event.id, event.date, event.start, event.end);
        case Kind::room_changed: return fmt::format("room:{}:{}", event.id, event.location);
    }
    std::unreachable();
}

}  // namespace kova::agenda
