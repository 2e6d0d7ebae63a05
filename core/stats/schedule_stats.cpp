#include "core/stats/schedule_stats.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "platform/text.hpp"
#include "platform/time.hpp"

namespace kova::stats {
namespace {

constexpr std::string_view no_value = "—";
constexpr std::array<std::string_view, 7> weekday_names = {"Lundi",    "Mardi",  "Mercredi", "Jeudi",
                                                           "Vendredi", "Samedi", "Dimanche"};
constexpr std::size_t friday = 4;
constexpr std::int32_t five_pm = 17 * 60;
constexpr std::int32_t minutes_per_day = 24 * 60;
constexpr std::size_t max_teachers = 10;
constexpr std::size_t max_rooms = 10;
constexpr std::size_t max_course_units = 20;

struct Slot {
    std::int32_t start;
    std::int32_t end;

    auto operator<=>(const Slot&) const = default;
};

/// Each day's slots, in order.
using Timelines = std::map<std::string, std::vector<Slot>>;

/// Monday is 0.
std::size_t weekday_index(Date date) {
    return std::chrono::weekday(date).iso_encoding() - 1;
}

/// The first of the greatest, so that ties go to the earlier weekday.
template <class Value>
std::optional<std::size_t> greatest_weekday(const std::array<Value, 7>& values, const std::array<bool, 7>& seen) {
    std::optional<std::size_t> best;
    for (std::size_t day = 0; day < values.size(); ++day) {
        if (seen[day] && (!best || values[day] > values[*best])) best = day;
    }
    return best;
}

template <class Key, class Value, class Greater>
std::vector<std::pair<Key, Value>> ranked(const std::unordered_map<Key, Value>& sums, std::size_t limit,
                                          Greater greater) {
    std::vector<std::pair<Key, Value>> entries(sums.begin(), sums.end());
    std::ranges::sort(entries, greater);
    if (entries.size() > limit) entries.resize(limit);
    return entries;
}

/// Most first, then by name; the names are distinct.
constexpr auto by_amount_then_name = [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
};

SlotTally tally(std::span<const AgendaEvent> events, const std::function<bool(const AgendaEvent&)>& lacks) {
    SlotTally missing;
    for (const auto& event : events) {
        if (!lacks(event)) continue;
        ++missing.slots;
        missing.hours += event_hours(event);
    }
    return missing;
}

struct LongestGap {
    std::int32_t minutes = 0;
    std::string day;
};

// A short course inside a long one leaves no free time: the gap runs from the latest end so far, not from the end of
// the slot just before.
LongestGap longest_gap(const Timelines& timelines) {
    LongestGap best;
    for (const auto& [day, slots] : timelines) {
        if (slots.empty()) continue;
        std::int32_t latest_end = slots.front().end;
        for (std::size_t index = 1; index < slots.size(); ++index) {
            const std::int32_t gap = slots[index].start - latest_end;
            latest_end = std::max(latest_end, slots[index].end);
            if (gap > best.minutes || (gap > 0 && gap == best.minutes && day < best.day)) best = {gap, day};
        }
    }
    return best;
}

void fill_course_days(ScheduleStats& stats, const Timelines& timelines) {
    std::array<std::uint64_t, 7> course_days{};
    std::array<bool, 7> seen{};
    std::vector<Date> dates;
    std::uint64_t fridays = 0;
    std::uint64_t late_fridays = 0;
    for (const auto& [day, slots] : timelines) {
        const auto date = parse_date_key(day);
        if (!date) continue;
        dates.push_back(*date);
        const std::size_t weekday = weekday_index(*date);
        ++course_days[weekday];
        seen[weekday] = true;
        if (weekday != friday) continue;
        ++fridays;
        if (std::ranges::any_of(slots, [](Slot slot) { return slot.start <= five_pm && slot.end > five_pm; })) {
            ++late_fridays;
        }
    }
    const auto common = greatest_weekday(course_days, seen);
    stats.most_common_day =
        common ? ScheduleStats::Count{weekday_names[*common], course_days[*common]} : ScheduleStats::Count{no_value, 0};
    stats.friday_5pm_rate =
        fridays == 0 ? 0.0 : static_cast<double>(late_fridays) / static_cast<double>(fridays) * 100.0;

    std::ranges::sort(dates);
    if (dates.size() >= 2) {
        const auto first = static_cast<std::int32_t>((dates[1] - dates[0]).count()) - 1;
        stats.zero_course_streak_days = std::max(0, longest_free_streak(std::span(dates).subspan(1), first));
    }
}

void fill_clock_extremes(ScheduleStats& stats, const Timelines& timelines) {
    std::optional<std::int32_t> earliest;
    std::optional<std::int32_t> latest;
    for (const auto& [day, slots] : timelines) {
        for (const Slot slot : slots) {
            earliest = std::min(earliest.value_or(slot.start), slot.start);
            latest = std::max(latest.value_or(slot.end), slot.end);
        }
    }
    stats.earliest_start = earliest ? format_clock(*earliest) : std::string(no_value);
    stats.latest_end = latest && *latest > 0 ? format_clock(*latest) : std::string(no_value);
}

}  // namespace

std::string format_event_date(std::string_view date) {
    if (date.size() != 8 || text::floor_boundary(date, 4) != 4 || text::floor_boundary(date, 6) != 6) {
        return std::string(date);
    }
    return fmt::format("{}/{}/{}", date.substr(6), date.substr(4, 2), date.substr(0, 4));
}

std::optional<std::int32_t> hhmm_minutes(std::string_view clock) {
    // Read in place: every event's clocks are read several times over, and a year has thousands of them.
    const auto colon = clock.find(':');
    const auto hours = text::parse<std::int32_t>(clock.substr(0, colon));
    if (!hours) return std::nullopt;
    const auto after = colon == std::string_view::npos ? std::string_view() : clock.substr(colon + 1);
    const auto minutes =
        colon == std::string_view::npos ? 0 : text::parse<std::int32_t>(after.substr(0, after.find(':'))).value_or(0);
    // Wraps as the portal's own arithmetic would, rather than overflowing.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*hours) * 60U + static_cast<std::uint32_t>(minutes));
}

double event_hours(const AgendaEvent& event) {
    const auto start = hhmm_minutes(event.start);
    const auto end = hhmm_minutes(event.end);
    if (start && end && *end > *start) return static_cast<double>(*end - *start) / 60.0;
    return 1.0;
}

std::string format_clock(std::int32_t minutes) {
    if (minutes < 0 || minutes >= minutes_per_day) return std::string(no_value);
    return fmt::format("{:02}h{:02}", minutes / 60, minutes % 60);
}

std::string event_type_label(std::string_view type) {
    const auto trimmed = text::trim(type);
    // "TD 2" and "TP1" are groups of "TD" and "TP".
    auto stem = trimmed;
    for (auto shorter = stem;; stem = shorter) {
        shorter = text::trim_end(text::trim_end(stem, "0123456789"));
        if (shorter.size() == stem.size()) break;
    }
    if (stem.empty()) return std::string(trimmed);
    static const std::map<std::string, std::string_view, std::less<>> known = {
        {"cours", "CM"}, {"td", "TD"}, {"tp", "TP"}, {"projet", "Projet"}};
    const auto found = known.find(text::lower(stem));
    return std::string(found == known.end() ? stem : found->second);
}

std::int32_t longest_free_streak(std::span<const Date> dates, std::int32_t start) {
    std::int32_t best = start;
    for (std::size_t index = 1; index < dates.size(); ++index) {
        best = std::max(best, static_cast<std::int32_t>((dates[index] - dates[index - 1]).count()) - 1);
    }
    return best;
}

std::vector<CourseUnitGroup> group_course_units(std::span<const AgendaEvent> events,
                                                std::span<const SheetUe> sheet_units) {
    std::map<std::string, std::string, std::less<>> sheet_labels;
    for (const auto& unit : sheet_units) {
        const auto code = text::trim(unit.code);
        if (!code.empty()) sheet_labels.emplace(std::string(code), std::string(text::trim(unit.label)));
    }

    // Titles before codes, each in byte order, so that ties below keep one order.
    std::map<std::pair<bool, std::string>, CourseUnitGroup> groups;
    for (const auto& event : events) {
        const auto code = text::trim(event.ue_code);
        const bool coded = !code.empty();
        const std::string key(coded ? code : text::trim(event.title));
        auto [at, created] = groups.try_emplace({coded, key});
        auto& group = at->second;
        if (created) {
            const auto label = sheet_labels.find(key);
            group = {
                .key = key, .coded = coded, .label = coded ? (label == sheet_labels.end() ? "" : label->second) : key};
        }
        group.hours += event_hours(event);
        ++group.count;
    }

    std::vector<CourseUnitGroup> listed;
    listed.reserve(groups.size());
    for (auto& [key, group] : groups) listed.push_back(std::move(group));
    std::ranges::stable_sort(listed, [](const CourseUnitGroup& a, const CourseUnitGroup& b) {
        return a.hours != b.hours ? a.hours > b.hours : a.label < b.label;
    });
    return listed;
}

std::vector<EventTypeGroup> group_event_types(std::span<const AgendaEvent> events) {
    std::map<std::string, EventTypeGroup> groups;
    for (const auto& event : events) {
        auto label = event_type_label(event.event_type);
        if (label.empty()) continue;
        auto& group = groups[label];
        if (group.label.empty()) group.label = std::move(label);
        const std::string type(text::trim(event.event_type));
        if (std::ranges::find(group.types, type) == group.types.end()) group.types.push_back(type);
        group.hours += event_hours(event);
        ++group.count;
    }

    std::vector<EventTypeGroup> listed;
    listed.reserve(groups.size());
    for (auto& [label, group] : groups) {
        std::ranges::sort(group.types);
        listed.push_back(std::move(group));
    }
    std::ranges::stable_sort(listed, [](const EventTypeGroup& a, const EventTypeGroup& b) {
        return a.hours != b.hours ? a.hours > b.hours : a.label < b.label;
    });
    return listed;
}

namespace {

/// What one pass over the events adds up, by teacher, room, day and weekday.
struct Totals {
    double hours = 0;
    std::set<std::pair<int, unsigned>> weeks;
    std::unordered_map<std::string, double> teacher_hours;
    std::unordered_map<std::string, std::uint64_t> room_counts;
    std::unordered_map<std::string, double> day_hours;
    std::array<double, 7> weekday_hours{};
    std::array<bool, 7> weekday_seen{};
    Timelines timelines;
};

Totals add_up(std::span<const AgendaEvent> events) {
    Totals totals;
    for (const auto& event : events) {
        const double hours = event_hours(event);
        totals.hours += hours;
        for (const auto name : agenda::trimmed_non_empty(event.teachers))
            totals.teacher_hours[std::string(name)] += hours;
        if (!event.location.empty()) ++totals.room_counts[event.location];
        totals.day_hours[event.date] += hours;
        if (const auto date = parse_date_key(event.date)) {
            const auto week = iso_week_of(*date);
            totals.weeks.emplace(week.year, week.number);
            totals.weekday_hours[weekday_index(*date)] += hours;
            totals.weekday_seen[weekday_index(*date)] = true;
        }
        if (const auto start = hhmm_minutes(event.start)) {
            totals.timelines[event.date].push_back({*start, hhmm_minutes(event.end).value_or(*start + 60)});
        }
    }
    for (auto& [day, slots] : totals.timelines) std::ranges::sort(slots);
    return totals;
}

void fill_days(ScheduleStats& stats, const Totals& totals) {
    const auto gap = longest_gap(totals.timelines);
    stats.longest_gap_minutes = gap.minutes;
    stats.longest_gap_date = gap.minutes > 0 ? format_event_date(gap.day) : "";
    fill_clock_extremes(stats, totals.timelines);
    fill_course_days(stats, totals.timelines);

    const auto busiest = greatest_weekday(totals.weekday_hours, totals.weekday_seen);
    stats.busiest_day = busiest ? ScheduleStats::Hours{weekday_names[*busiest], totals.weekday_hours[*busiest]}
                                : ScheduleStats::Hours{no_value, 0.0};
    const auto longest = std::ranges::min_element(totals.day_hours, [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    stats.longest_day = longest == totals.day_hours.end()
                            ? ScheduleStats::Hours{no_value, 0.0}
                            : ScheduleStats::Hours{format_event_date(longest->first), longest->second};
}

void fill_rankings(ScheduleStats& stats, const Totals& totals, std::span<const AgendaEvent> events,
                   std::span<const SheetUe> sheet_units) {
    for (auto& group : group_course_units(events, sheet_units)) {
        if (stats.ue_hours.size() == max_course_units) break;
        stats.ue_hours.emplace_back(std::move(group.label), group.hours, group.coded ? std::move(group.key) : "");
    }
    stats.top_teachers = ranked(totals.teacher_hours, max_teachers, by_amount_then_name);
    for (auto& group : group_event_types(events)) {
        stats.event_type_hours.emplace_back(std::move(group.label), group.hours, std::move(group.types));
    }
    stats.top_rooms = ranked(totals.room_counts, max_rooms, by_amount_then_name);
}

void fill_missing(ScheduleStats& stats, std::span<const AgendaEvent> events, std::span<const SheetUe> sheet_units) {
    stats.missing_ue = tally(events, [](const AgendaEvent& event) { return text::is_blank(event.ue_code); });
    stats.missing_teacher =
        tally(events, [](const AgendaEvent& event) { return agenda::trimmed_non_empty(event.teachers).empty(); });
    stats.missing_room = tally(events, [](const AgendaEvent& event) { return text::is_blank(event.location); });
    stats.missing_type = tally(events, [](const AgendaEvent& event) { return text::is_blank(event.event_type); });
    stats.ue_from_sheet =
        std::ranges::any_of(sheet_units, [](const SheetUe& unit) { return !text::is_blank(unit.code); });
}

}  // namespace

ScheduleStats compute_stats(agenda::Events& events, std::span<const SheetUe> sheet_units) {
    agenda::dedup_events(events);
    const Totals totals = add_up(events);

    ScheduleStats stats;
    stats.total_events = events.size();
    stats.total_hours = totals.hours;
    stats.weeks_covered = totals.weeks.size();
    stats.avg_weekly_hours = totals.weeks.empty() ? 0.0 : totals.hours / static_cast<double>(totals.weeks.size());
    fill_days(stats, totals);
    fill_rankings(stats, totals, events, sheet_units);
    fill_missing(stats, events, sheet_units);
    return stats;
}

}  // namespace kova::stats
