#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/agenda/calendar.hpp"
#include "core/agenda/event_lists.hpp"
#include "platform/json/codec.hpp"
#include "records/events.hpp"

/// A student's own feed is more exact than the portal's grid, and tells which events of a list that a whole group
/// shares are that student's. An empty feed means that the student has none.
namespace kova::agenda {

/// The entries of a feed in the order of their starts as the feed writes them, so that those of one week are found
/// without reading the year. It points into the feed, which must outlive it unchanged.
class FeedStarts {
public:
    using Entry = FeedEvents::value_type;

    explicit FeedStarts(const FeedEvents& feed);

    /// The entries whose start, cut to the length of `first`, lies from `first` to `last`, in the feed's own order.
    [[nodiscard]] std::vector<const Entry*> within(std::string_view first, std::string_view last) const;

private:
    struct Start {
        std::string_view text;
        /// Where the feed's own walk meets the entry.
        std::size_t place;
        const Entry* entry;
    };
    std::vector<Start> starts_;
};

/// A student's view of a stored list of events, and whether it was drawn for the asking rather than found kept.
struct WeekView {
    std::shared_ptr<const Events> events;
    bool drawn = false;
};

/// A student's feed as it is kept between requests: its events, and their starts in order. Its JSON form is that of
/// the events alone. Moving it keeps the starts valid and forgets the week views drawn with it; copying it would not
/// keep the starts, so it is not copied. Any thread may call its const members.
class IndexedFeed {
public:
    IndexedFeed() = default;
    explicit IndexedFeed(FeedEvents events);

    IndexedFeed(IndexedFeed&& other) noexcept;
    IndexedFeed& operator=(IndexedFeed&& other) noexcept;
    IndexedFeed(const IndexedFeed&) = delete;
    IndexedFeed& operator=(const IndexedFeed&) = delete;
    ~IndexedFeed() = default;

    [[nodiscard]] const FeedEvents& events() const { return events_; }
    [[nodiscard]] const FeedStarts& starts() const { return starts_; }

    /// What `student_view` gives for `stored` and `window`. It is drawn once for each stored list and kept with the
    /// feed, found again by that very list and not by an equal one: the list's owner, which the view watches, cannot
    /// come to stand for another list while the view is kept. `stored` must not be null.
    [[nodiscard]] WeekView week_view(const std::shared_ptr<const Events>& stored, DateWindow window) const;

private:
    struct KeptView {
        std::weak_ptr<const Events> stored;
        DateWindow window;
        std::shared_ptr<const Events> events;
    };

    /// A student looks at a few weeks around the current one; older views give way.
    static constexpr std::size_t max_week_views = 16;

    FeedEvents events_;
    FeedStarts starts_{events_};
    mutable std::mutex views_mutex_;
    mutable std::vector<KeptView> week_views_;
};

/// Gives the events that `feed` knows its date and its times.
void retime_from_feed(Events& events, const FeedEvents& feed);
/// The same, and its room where it names one.
void overlay_feed_times(Events& events, const FeedEvents& feed);

/// Whether `feed` has an event within `window` that is missing from `events`.
[[nodiscard]] bool window_has_days(std::span<const AgendaEvent> events, const FeedEvents& feed, DateWindow window);
[[nodiscard]] bool window_has_days(std::span<const AgendaEvent> events, const IndexedFeed& feed, DateWindow window);

/// A student's view of `events`, without learners. With a feed these are the events that it lists, overlaid and in
/// their order, then, sorted, those within `window` that only the feed has.
[[nodiscard]] Events merge_feed_into_events(Events events, const FeedEvents& feed, std::optional<DateWindow> window);
[[nodiscard]] Events merge_feed_into_events(Events events, const IndexedFeed& feed, std::optional<DateWindow> window);

/// The events of a stored list that `merge_feed_into_events` would keep, copied without their learners: a list that a
/// group shares holds many more events than the student's own view of it.
[[nodiscard]] Events student_share(std::span<const AgendaEvent> events, const FeedEvents& feed);

/// A student's view of a stored list: `merge_feed_into_events` of its `student_share`.
[[nodiscard]] Events student_view(std::span<const AgendaEvent> stored, const IndexedFeed& feed, DateWindow window);

/// The ids of the events that a student takes part in: all of the feed's or, without one, those of `events`.
[[nodiscard]] std::vector<std::string> own_event_ids(std::span<const AgendaEvent> events, const FeedEvents& feed);

}  // namespace kova::agenda

namespace kova::json {

template <>
struct Codec<agenda::IndexedFeed> {
    static void write(Writer& writer, const agenda::IndexedFeed& feed) {
        Codec<FeedEvents>::write(writer, feed.events());
    }

    static bool read(Reader& reader, agenda::IndexedFeed& feed) {
        FeedEvents events;
        if (!Codec<FeedEvents>::read(reader, events)) return false;
        feed = agenda::IndexedFeed(std::move(events));
        return true;
    }
};

}  // namespace kova::json
