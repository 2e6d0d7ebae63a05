/*
 * Groups a year of events by the week they fall in and sums up each week in one row, and,
 * separately, fills in blank course units and teachers for one chosen week. Events whose date does
 * not read are left out of the rows. A group passes through `assign_event_ues`, then
 * `build_slot_rows`, then `slot_rows_total`. Week keys are the eight digits of a Monday, so
 * comparing them as text compares them as dates.
 */
#include "core/emargement/week_rows.hpp"

#include <algorithm>
#include <map>

#include "core/emargement/pairings.hpp"
#include "core/emargement/sheet_rows.hpp"
#include "core/emargement/weeks.hpp"
#include "platform/text.hpp"

namespace kova::emargement {

std::vector<WeekCoverage> week_rows(std::span<const AgendaEvent> year, std::span<const SheetUe> sheet,
                                    std::span<const TitlePairing> pairings, std::string_view current_key) {
    std::vector<SheetWeek> weeks;
    std::map<std::string, std::vector<AgendaEvent>> events_of_week;
    for (const AgendaEvent& event : year) {
        auto week = week_of(event.date);
        if (!week) continue;
        // `fresh` is true for the first event of a week only, so `weeks` gets one entry for each
        // key. The key is copied here, before `week` is moved from below.
        auto [place, fresh] = events_of_week.try_emplace(week->key);
        place->second.push_back(event);
        if (fresh) weeks.push_back(std::move(*week));
    }

    std::vector<WeekCoverage> rows;
    rows.reserve(weeks.size());
    for (const SheetWeek& week : weeks) {
        const auto& events = events_of_week.at(week.key);
        const auto rows_of_week = build_slot_rows(assign_event_ues(events, sheet, pairings));
        const SlotTotal total = slot_rows_total(rows_of_week);
        // `slots` counts the events before merging, while the total comes from the merged rows.
        rows.push_back({.week = week.week,
                        .monday = week.monday,
                        .friday = week.friday,
                        .key = week.key,
                        .slots = events.size(),
                        .total = format_minutes(total.minutes),
                        .partial = total.partial});
    }
    // The weeks to come are what the student is after; past ones follow, the most recent first.
    std::ranges::stable_sort(rows, [&](const WeekCoverage& a, const WeekCoverage& b) {
        // With "20250310" as the current key, the weeks 0303, 0317, 0310 and 0224 come out as
        // 0310, 0317, 0303, 0224.
        const bool a_ahead = a.key >= current_key;
        const bool b_ahead = b.key >= current_key;
        if (a_ahead != b_ahead) return a_ahead;
        return a_ahead ? a.key < b.key : a.key > b.key;
    });
    return rows;
}

std::vector<AgendaEvent> event_ue_codes(std::span<const AgendaEvent> events, std::string_view monday_key) {
    std::vector<AgendaEvent> labelled(events.begin(), events.end());
    for (AgendaEvent& event : labelled) {
        const auto week = week_of(event.date);
        if (!week || week->key != monday_key) continue;
        if (text::is_blank(event.ue_code)) event.ue_code = "Rentrée";
        // An empty list also passes `all_of`, so an event without teachers is filled in like one
        // with blank names.
        if (std::ranges::all_of(event.teachers, text::is_blank)) event.teachers = {"Scolarité"};
    }
    return labelled;
}

}  // namespace kova::emargement
