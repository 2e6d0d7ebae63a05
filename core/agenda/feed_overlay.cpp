#include "core/agenda/feed_overlay.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/ical/date_time.hpp"

namespace kova::agenda {
namespace {

using ical::ics_date_of;
using ical::ics_time_of;

const IcalEvent* entry_of(const FeedEvents& feed, const AgendaEvent& event) {
    const auto found = feed.find(event.id);
    return found == feed.end() ? nullptr : &found->second;
}

std::vector<const IcalEvent*> feed_only_entries(std::span<const AgendaEvent> events, const FeedEvents& feed,
                                                DateWindow window) {
    std::unordered_set<std::string_view> listed;
    for (const auto& event : events) listed.insert(event.id);

    // A feed spans a year and is walked at every request: comparing texts first spares reading most of its dates.
    const auto first = date_key(window.first);
    const auto last = date_key(window.last);
    std::vector<const IcalEvent*> entries;
    for (const auto& [id, entry] : feed) {
        const auto head = std::string_view(entry.dtstart).substr(0, first.size());
        if (head < first || head > last || listed.contains(id)) continue;
        if (window.contains(ics_date_of(entry.dtstart).value_or(""))) entries.push_back(&entry);
    }
    return entries;
}

std::optional<AgendaEvent> merge_feed_event(const IcalEvent& entry) {
    auto start = ics_time_of(entry.dtstart);
    const auto date = ics_date_of(entry.dtstart);
    if (!start || !date) return std::nullopt;
    return AgendaEvent{.id = entry.event_id,
                       .title = entry.summary,
                       .start = std::move(*start),
                       .end = ics_time_of(entry.dtend).value_or(""),
                       .location = entry.location,
                       .date = std::string(*date)};
}

}  // namespace

void retime_from_feed(Events& events, const FeedEvents& feed) {
    for (auto& event : events) {
        const auto* entry = entry_of(feed, event);
        if (!entry) continue;
        if (auto start = ics_time_of(entry->dtstart)) event.start = std::move(*start);
        if (auto end = ics_time_of(entry->dtend)) event.end = std::move(*end);
        if (const auto date = ics_date_of(entry->dtstart)) event.date = *date;
    }
}

void overlay_feed_times(Events& events, const FeedEvents& feed) {
    retime_from_feed(events, feed);
    for (auto& event : events) {
        const auto* entry = entry_of(feed, event);
        if (entry && !entry->location.empty()) event.location = entry->location;
    }
}

bool window_has_days(std::span<const AgendaEvent> events, const FeedEvents& feed, DateWindow window) {
    return !feed_only_entries(events, feed, window).empty();
}

Events merge_feed_into_events(Events events, const FeedEvents& feed, std::optional<DateWindow> window) {
    for (auto& event : events) event.learners.clear();
    if (feed.empty()) return events;

    std::erase_if(events, [&](const AgendaEvent& event) { return !feed.contains(event.id); });
    overlay_feed_times(events, feed);
    if (!window) return events;

    Events feed_only;
    for (const auto* entry : feed_only_entries(events, feed, *window)) {
        if (auto event = merge_feed_event(*entry)) feed_only.push_back(std::move(*event));
    }
    sort_events(feed_only);
    std::ranges::move(feed_only, std::back_inserter(events));
    return events;
}

std::vector<std::string> own_event_ids(std::span<const AgendaEvent> events, const FeedEvents& feed) {
    std::vector<std::string> ids;
    if (feed.empty()) {
        std::ranges::transform(events, std::back_inserter(ids), &AgendaEvent::id);
    } else {
        ids.reserve(feed.size());
        for (const auto& [id, entry] : feed) ids.push_back(id);
    }
    std::erase(ids, "");
    return ids;
}

}  // namespace kova::agenda
