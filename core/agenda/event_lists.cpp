/*
 * Holds the list operations that the agenda shares: ordering, removing duplicates, merging by id,
 * and picking by date or kind. Dates are compared as texts when sorting, but parsed when a window
 * is asked for or tested.
 */
#include "core/agenda/event_lists.hpp"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/text.hpp"

namespace kova::agenda {

void sort_events(Events& events) {
    // Eight-digit dates and zero-padded times sort as texts in the order of time, so nothing is
    // parsed here.
    std::ranges::stable_sort(events, {}, [](const AgendaEvent& event) { return std::tie(event.date, event.start); });
}

void dedup_events(Events& events) {
    std::unordered_set<std::string> seen;
    std::erase_if(events, [&](const AgendaEvent& event) {
        // insert reports false for a key met before, so the first event stays. One id on two days
        // makes two keys, and both events remain.
        return !seen.insert(fmt::format("{}:{}:{}", event.id, event.date, event.start)).second;
    });
}

Events event_id_set(std::span<const AgendaEvent> stored, Events fresh) {
    // These views point into `fresh`, so the stored events must be filtered before the fresh ones
    // are moved out below.
    std::unordered_set<std::string_view> fresh_ids;
    for (const auto& event : fresh) fresh_ids.insert(event.id);

    Events merged;
    std::ranges::copy_if(stored, std::back_inserter(merged),
                         [&](const AgendaEvent& event) { return !fresh_ids.contains(event.id); });
    std::ranges::move(fresh, std::back_inserter(merged));
    sort_events(merged);
    return merged;
}

Events events_in_week(std::span<const AgendaEvent> events, Date monday) {
    const DateWindow week{.first = monday, .last = monday + std::chrono::days(6)};
    Events found;
    std::ranges::copy_if(events, std::back_inserter(found),
                         [&](const AgendaEvent& event) { return week.contains(text::trim(event.date)); });
    return found;
}

std::optional<DateWindow> date_span(std::span<const AgendaEvent> events) {
    std::vector<Date> dates;
    for (const auto& event : events) {
        if (const auto date = parse_date_key(event.date)) dates.push_back(*date);
    }
    // minmax needs at least one date, so a list without a readable one ends here.
    if (dates.empty()) return std::nullopt;
    const auto [first, last] = std::ranges::minmax(dates);
    return DateWindow{.first = first, .last = last};
}

bool is_resit_invigilation(const AgendaEvent& event) {
    // The search ignores case and covers title and subtitle; the space between them keeps a match
    // from forming across the two.
    return text::trim(event.event_type) == "Surveillance d'Examen" &&
           text::lower(event.title + ' ' + event.subtitle).contains("rattrap");
}

Events drop_resit_invigilations(Events events) {
    std::erase_if(events, is_resit_invigilation);
    return events;
}

std::vector<std::string_view> trimmed_non_empty(std::span<const std::string> texts) {
    std::vector<std::string_view> kept;
    for (const auto& entry : texts) {
        // trim returns a view of `entry`, which is a reference into `texts`, so the result lives
        // only as long as those strings stay unchanged.
        if (const auto trimmed = text::trim(entry); !trimmed.empty()) kept.push_back(trimmed);
    }
    return kept;
}

}  // namespace kova::agenda
