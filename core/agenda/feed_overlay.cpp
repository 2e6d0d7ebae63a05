/*
 * Turns a list of events shared by a group into one student's view, using that student's feed.
 * student_share first copies only the events the feed lists, then merge_with_feed overlays times
 * and rooms and adds the entries that only the feed has. FeedStarts keeps the entries sorted by
 * start, so that a window is found by binary search. IndexedFeed owns the feed with that index and
 * keeps drawn views under a mutex, which is not held while a view is drawn.
 */
#include "core/agenda/feed_overlay.hpp"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <ranges>
#include <string_view>
#include <utility>

#include "core/ical/date_time.hpp"

namespace kova::agenda {
namespace {

using ical::ics_date_of;
using ical::ics_time_of;

// Null when the feed does not list the event. The pointer leads into the feed, and holds while its
// entry does.
const IcalEvent* entry_of(const FeedEvents& feed, const AgendaEvent& event) {
    const auto found = feed.find(event.id);
    return found == feed.end() ? nullptr : &found->second;
}

std::vector<const IcalEvent*> feed_only_entries(std::span<const AgendaEvent> events, const FeedStarts& starts,
                                                DateWindow window) {
    // Comparing texts first spares reading the dates of the entries that cannot be in the window.
    const auto candidates = starts.within(date_key(window.first), date_key(window.last));
    if (candidates.empty()) return {};

    std::vector<std::string_view> listed;
    listed.reserve(events.size());
    for (const auto& event : events) listed.push_back(event.id);
    // Sorted once, the ids can be searched by halves for every candidate.
    std::ranges::sort(listed);

    std::vector<const IcalEvent*> entries;
    for (const auto* candidate : candidates) {
        const auto& [id, entry] = *candidate;
        if (std::ranges::binary_search(listed, id)) continue;
        // The text comparison only narrowed the choice; the day that ics_date_of reads decides.
        // `entry` refers to the feed's own element, so its address stays good after the loop.
        if (window.contains(ics_date_of(entry.dtstart).value_or(""))) entries.push_back(&entry);
    }
    return entries;
}

std::optional<AgendaEvent> merge_feed_event(const IcalEvent& entry) {
    auto start = ics_time_of(entry.dtstart);
    const auto date = ics_date_of(entry.dtstart);
    // An entry without a readable date and time of start makes no event, whereas a missing end is
    // left empty.
    if (!start || !date) return std::nullopt;
    return AgendaEvent{.id = entry.event_id,
                       .title = entry.summary,
                       .start = std::move(*start),
                       .end = ics_time_of(entry.dtend).value_or(""),
                       .location = entry.location,
                       .date = std::string(*date)};
}

Events merge_with_feed(Events events, const FeedEvents& feed, const FeedStarts& starts,
                       std::optional<DateWindow> window) {
    // Learners go first, so that the early return for a student without a feed does not carry them
    // out.
    for (auto& event : events) event.learners.clear();
    if (feed.empty()) return events;

    // Events that the feed does not list belong to others in the group. What remains has an entry,
    // which the overlay then applies.
    std::erase_if(events, [&](const AgendaEvent& event) { return !feed.contains(event.id); });
    overlay_feed_times(events, feed);
    // The window limits only what is added from the feed. Events already listed stay, even if the
    // overlay has moved them outside it.
    if (!window) return events;

    Events feed_only;
    for (const auto* entry : feed_only_entries(events, starts, *window)) {
        if (auto event = merge_feed_event(*entry)) feed_only.push_back(std::move(*event));
    }
    sort_events(feed_only);
    events.reserve(events.size() + feed_only.size());
    std::ranges::move(feed_only, std::back_inserter(events));
    return events;
}

}  // namespace

void retime_from_feed(Events& events, const FeedEvents& feed) {
    for (auto& event : events) {
        const auto* entry = entry_of(feed, event);
        if (!entry) continue;
        // Each value is replaced only if the feed's is readable, so a missing end in the feed
        // leaves the event's own end.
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

FeedStarts::FeedStarts(const FeedEvents& feed) {
    starts_.reserve(feed.size());
    // `place` is the size before the push, so it counts 0, 1, 2 along the feed's walk. The sort
    // below loses that order, and `within` restores it from here.
    for (const auto& entry : feed) starts_.push_back({entry.second.dtstart, starts_.size(), &entry});
    std::ranges::sort(starts_, {}, &Start::text);
}

std::vector<const FeedStarts::Entry*> FeedStarts::within(std::string_view first, std::string_view last) const {
    // Cutting texts keeps their order, so the starts that fall inside form one run.
    const auto head = [length = first.size()](const Start& start) { return start.text.substr(0, length); };
    const auto begin = std::ranges::partition_point(starts_, [&](const Start& start) { return head(start) < first; });
    const auto end =
        std::partition_point(begin, starts_.end(), [&](const Start& start) { return head(start) <= last; });

    std::vector<Start> found(begin, end);
    // Back from the order of starts to the order of the feed, as the callers are promised.
    std::ranges::sort(found, {}, &Start::place);
    std::vector<const Entry*> entries;
    entries.reserve(found.size());
    for (const auto& start : found) entries.push_back(start.entry);
    return entries;
}

// `events_` is declared before `starts_`, so the index is built from the map already in its final
// place. Swapping the two members would break this.
IndexedFeed::IndexedFeed(FeedEvents events) : events_(std::move(events)) {}

// The starts point into the entries, which a move of the map leaves where they are.
IndexedFeed::IndexedFeed(IndexedFeed&& other) noexcept
    : events_(std::move(other.events_)), starts_(std::move(other.starts_)) {}

// The kept views were drawn from the former events, so they are dropped. The lock covers only
// them: no other thread may use this feed while it is being assigned.
IndexedFeed& IndexedFeed::operator=(IndexedFeed&& other) noexcept {
    events_ = std::move(other.events_);
    starts_ = std::move(other.starts_);
    const std::scoped_lock lock(views_mutex_);
    week_views_.clear();
    return *this;
}

WeekView IndexedFeed::week_view(const std::shared_ptr<const Events>& stored, DateWindow window) const {
    // Two pointers have the same owner when neither is ordered before the other. This also works
    // on an expired weak pointer, without locking it.
    const auto is_of_stored = [&](const KeptView& view) {
        return view.window == window && !view.stored.owner_before(stored) && !stored.owner_before(view.stored);
    };
    {
        const std::scoped_lock lock(views_mutex_);
        if (const auto kept = std::ranges::find_if(week_views_, is_of_stored); kept != week_views_.end())
            return {.events = kept->events};
    }

    // Drawn unlocked: two requests that draw the same view at once only do the work twice.
    auto drawn = std::make_shared<const Events>(student_view(*stored, *this, window));
    const std::scoped_lock lock(views_mutex_);
    // Views of lists that no longer exist go, and so does the same view if another thread has
    // added it meanwhile, so a list and window are kept once.
    std::erase_if(week_views_, [&](const KeptView& view) { return view.stored.expired() || is_of_stored(view); });
    // New views are added at the back, so the front is the one drawn longest ago. Finding a view
    // does not renew its place.
    if (week_views_.size() >= max_week_views) week_views_.erase(week_views_.begin());
    week_views_.push_back({.stored = stored, .window = window, .events = drawn});
    return {.events = std::move(drawn), .drawn = true};
}

bool window_has_days(std::span<const AgendaEvent> events, const IndexedFeed& feed, DateWindow window) {
    return !feed_only_entries(events, feed.starts(), window).empty();
}

Events merge_feed_into_events(Events events, const IndexedFeed& feed, std::optional<DateWindow> window) {
    return merge_with_feed(std::move(events), feed.events(), feed.starts(), window);
}

Events merge_feed_into_events(Events events, const FeedEvents& feed, std::optional<DateWindow> window) {
    // The temporary index lives until the call returns, which is as long as it is needed. Each
    // call sorts the whole feed again, which the IndexedFeed overload avoids.
    return merge_with_feed(std::move(events), feed, FeedStarts(feed), window);
}

Events student_share(std::span<const AgendaEvent> events, const FeedEvents& feed) {
    const auto is_kept = [&](const AgendaEvent& event) { return feed.empty() || feed.contains(event.id); };
    Events share;
    // Counting first runs the test twice, but allocates the share at its exact size.
    share.reserve(std::ranges::count_if(events, is_kept));
    for (const auto& event : events | std::views::filter(is_kept)) {
        share.push_back(event);
        share.back().learners.clear();
    }
    return share;
}

Events student_view(std::span<const AgendaEvent> stored, const IndexedFeed& feed, DateWindow window) {
    // The share is cut down before the merge, so that the events of the rest of the group are not
    // copied.
    return merge_feed_into_events(student_share(stored, feed.events()), feed, window);
}

std::vector<std::string> own_event_ids(std::span<const AgendaEvent> events, const FeedEvents& feed) {
    std::vector<std::string> ids;
    if (feed.empty()) {
        std::ranges::transform(events, std::back_inserter(ids), &AgendaEvent::id);
    } else {
        ids.reserve(feed.size());
        for (const auto& [id, entry] : feed) ids.push_back(id);
    }
    // An event without an id cannot be matched to anything, so empty ids are dropped. Without a
    // feed, an id that occurs twice in `events` stays twice.
    std::erase(ids, "");
    return ids;
}

}  // namespace kova::agenda
