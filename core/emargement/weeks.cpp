/*
 * Reads dates and clock times, names weeks by their Monday, and turns events into sorted and
 * merged sheet rows with their total. In `build_slot_rows` each event becomes a `Slot`, the slots
 * are sorted so that mergeable ones are neighbours, one pass folds them into `MergedSlot`s, and
 * these are then printed as text. Slots hold views into the events, which must outlive them; the
 * printed rows own their text. Dates or times that do not read leave gaps in a row instead of
 * stopping the work.
 */
#include "core/emargement/weeks.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/core.h>

#include "platform/text.hpp"
#include "platform/time.hpp"

namespace kova::emargement {
namespace {

// The limit is included: a gap of 30 minutes merges, one of 31 starts a new row.
constexpr std::int64_t max_merge_gap_minutes = 30;
constexpr std::int64_t minutes_per_hour = 60;
constexpr std::int64_t hours_per_day = 24;

// An event as a sheet row, before the rows of one course are merged. It points into its event.
struct Slot {
    // Minutes since midnight, or nothing when the event's start does not read.
    std::optional<std::int64_t> start;
    /// Only when the end reads and is not before the start.
    std::optional<std::int64_t> end;
    std::vector<std::string_view> teachers;
    std::string_view date;
    std::string_view ue;
    bool dated = false;
};

Slot slot_of(const AgendaEvent& event) {
    Slot slot{.start = clock_minutes(event.start),
              .end = std::nullopt,
              .teachers = {},
              .date = event.date,
              .ue = text::trim(event.ue_code),
              .dated = parse_date_key(event.date).has_value()};
    // An end is kept only beside a start. `merges_into` and `slot_display_row` rely on this when
    // they read `*start` after checking just `end`.
    if (const auto end = clock_minutes(event.end); slot.start && end && *end >= *slot.start) slot.end = end;
    for (const std::string& teacher : event.teachers) {
        if (const std::string_view name = text::trim(teacher); !name.empty()) slot.teachers.push_back(name);
    }
    return slot;
}

// Days first, then times, course units and teaching teams, so that what is to merge comes side by side.
bool slot_order(const Slot& a, const Slot& b) {
    // False sorts before true, so undated slots go after dated ones, and slots without a start go
    // last within their day. The flags also keep a missing time apart from a real midnight, since
    // both give 0. Teachers are held by reference to spare a copy at each comparison.
    const auto key = [](const Slot& slot) {
        return std::tuple<bool, std::string_view, bool, std::int64_t, std::string_view,
                          const std::vector<std::string_view>&, bool, std::int64_t>(
            !slot.dated, slot.date, !slot.start, slot.start.value_or(0), slot.ue, slot.teachers, slot.end.has_value(),
            slot.end.value_or(0));
    };
    return key(a) < key(b);
}

// A row that is still growing: the end of `first` moves on as slots join, and `pause` adds up the
// minutes between them.
struct MergedSlot {
    Slot first;
    std::int64_t pause = 0;
};

// A slot without teachers may join a row that has some, but not the reverse. Overlapping slots
// give a negative gap and so merge too. An undated slot, or one without a course unit or an end,
// stays alone.
bool merges_into(const MergedSlot& row, const Slot& slot) {
    const Slot& open = row.first;
    return open.end && slot.end && slot.dated && slot.date == open.date && !open.ue.empty() && open.ue == slot.ue &&
           (slot.teachers.empty() || slot.teachers == open.teachers) &&
           *slot.start - *open.end <= max_merge_gap_minutes;
}

// 485 minutes give "08:05".
std::string clock_text(std::int64_t minutes) {
    return fmt::format("{:02}:{:02}", minutes / minutes_per_hour, minutes % minutes_per_hour);
}

SheetSlotRow slot_display_row(const MergedSlot& row) {
    const Slot& slot = row.first;
    SheetSlotRow printed{.date = sheet_date_label(slot.date),
                         .ue_code = std::string(slot.ue),
                         .start = slot.start ? clock_text(*slot.start) : "",
                         .end = slot.end ? clock_text(*slot.end) : "",
                         .teachers = "",
                         .duration_minutes = std::nullopt,
                         .pause_minutes = static_cast<std::uint32_t>(row.pause)};
    if (slot.teachers.size() == 1) printed.teachers = slot.teachers.front();
    // Three teachers print as the first name followed by "+2".
    if (slot.teachers.size() > 1)
        printed.teachers = fmt::format("{} +{}", slot.teachers.front(), slot.teachers.size() - 1);
    // The pause is taken off: 08:00 to 12:00 with 15 minutes of pause gives 225. Without an end
    // the duration stays empty, which makes the week's total partial.
    if (slot.end)
        printed.duration_minutes =
            static_cast<std::uint32_t>(std::max<std::int64_t>(0, *slot.end - *slot.start - row.pause));
    return printed;
}

}  // namespace

// The ISO year can differ from the Monday's own: "20241230" is itself a Monday, yet falls in week
// 1 of 2025.
std::optional<SheetWeek> week_of(std::string_view date) {
    const auto day = parse_date_key(date);
    if (!day) return std::nullopt;
    const Date monday = monday_of(*day);
    const IsoWeek iso = iso_week_of(*day);
    return SheetWeek{.monday = french_date(monday),
                     .friday = french_date(monday + std::chrono::days(4)),
                     .key = date_key(monday),
                     .year = iso.year,
                     .week = iso.number};
}

// "8:05" gives 8 * 60 + 5 = 485. Hours of 24 and minutes of 60 are refused, so the largest result
// is 1439.
std::optional<std::int64_t> clock_minutes(std::string_view time) {
    const auto halves = text::split_once(text::trim(time), ":");
    if (!halves) return std::nullopt;
    const auto hours = text::parse<std::int64_t>(text::trim(halves->before));
    const auto minutes = text::parse<std::int64_t>(text::trim(text::before(halves->after, ":")));
    if (!hours || !minutes || *hours < 0 || *hours >= hours_per_day || *minutes < 0 || *minutes >= minutes_per_hour)
        return std::nullopt;
    return *hours * minutes_per_hour + *minutes;
}

std::string sheet_date_label(std::string_view date) {
    const auto day = parse_date_key(date);
    return day ? french_date(*day) : std::string(date);
}

std::vector<SheetSlotRow> build_slot_rows(std::span<const AgendaEvent> events) {
    std::vector<Slot> slots;
    slots.reserve(events.size());
    std::ranges::transform(events, std::back_inserter(slots), slot_of);
    // The loop below compares a slot with the last row only, so whatever may merge has to be
    // adjacent by then. Stability keeps equal events in their input order.
    std::ranges::stable_sort(slots, slot_order);

    std::vector<MergedSlot> merged;
    for (Slot& slot : slots) {
        if (!merged.empty() && merges_into(merged.back(), slot)) {
            MergedSlot& row = merged.back();
            // 08:00–10:00 followed by 10:15–12:00 adds 15 to the pause and moves the end to 12:00.
            // An overlap adds nothing, and the larger end is kept in case the new slot finishes
            // inside the row.
            row.pause += std::max<std::int64_t>(0, *slot.start - *row.first.end);
            row.first.end = std::max(*row.first.end, *slot.end);
        } else {
            merged.push_back({std::move(slot), 0});
        }
    }
    std::vector<SheetSlotRow> rows;
    rows.reserve(merged.size());
    std::ranges::transform(merged, std::back_inserter(rows), slot_display_row);
    return rows;
}

SlotTotal slot_rows_total(std::span<const SheetSlotRow> rows) {
    SlotTotal total;
    for (const SheetSlotRow& row : rows) {
        if (row.duration_minutes) {
            total.minutes += *row.duration_minutes;
        } else {
            // The sum goes on without this row, so a partial total covers just the rows whose
            // duration is known.
            total.partial = true;
        }
    }
    return total;
}

std::optional<std::string> events_week(std::span<const AgendaEvent> events) {
    std::optional<std::string> earliest;
    for (const AgendaEvent& event : events) {
        if (!parse_date_key(event.date)) continue;
        const Date monday = monday_of(*parse_date_key(event.date));
        std::string key = date_key(monday);
        // Keys have a fixed width, so the smallest text is the earliest Monday. When no date
        // reads, the result stays empty.
        if (!earliest || key < *earliest) earliest = std::move(key);
    }
    return earliest;
}

}  // namespace kova::emargement
