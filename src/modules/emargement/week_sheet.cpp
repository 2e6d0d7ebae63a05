/*
 * Builds the rows of one week's sheet from the timetable, the sheet's units and the title
 * pairings. Events pass through a fixed chain: resit invigilations are dropped, units assigned,
 * first-week defaults applied, and slots derived last.
 */
#include "modules/emargement/week_sheet.hpp"

#include <utility>

#include "core/agenda/event_lists.hpp"
#include "core/emargement/pairings.hpp"
#include "core/emargement/week_rows.hpp"
#include "core/emargement/weeks.hpp"
#include "modules/agenda/week.hpp"
#include "modules/emargement/pairing_store.hpp"
#include "modules/emargement/year_events.hpp"

namespace kova::emargement {

PortalResult<WeekRows> week_sheet_rows(const AppState& app, SignedInUser& user, std::string_view monday_key,
                                       const StudentSheet* sheet) {
    auto week = agenda::load_week_planning(app, user, monday_key);
    if (!week) return std::unexpected(week.error());
    // Bound after the load, which may update `user`; a reference taken earlier could miss that.
    const UserSession& session = *user.session;
    auto matching = sheet_matching(app, session.user_id, sheet);

    WeekRows rows{.pairings = std::move(matching.titles)};
    rows.events = assign_event_ues(agenda::drop_resit_invigilations(*week->events), matching.units, rows.pairings);
    // Only the first week of the year gets the school-start defaults, and the year says which week that is.
    if (const auto first_week = events_week(emargement_week_events(app, session)))
        rows.events = event_ue_codes(rows.events, *first_week);
    // Needs the final unit codes, so any step that changes events belongs above it.
    rows.slots = build_slot_rows(rows.events);
    return rows;
}

}  // namespace kova::emargement
