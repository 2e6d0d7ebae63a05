#include "modules/emargement/week_sheet.hpp"

#include "core/emargement/pairings.hpp"
#include "core/emargement/week_rows.hpp"
#include "modules/agenda/week.hpp"
#include "modules/emargement/pairing_store.hpp"
#include "modules/emargement/year_events.hpp"

namespace kova::emargement {

PortalResult<WeekSheetRows> week_sheet_rows(const AppState& app, SignedInUser& user, const StudentSheet* sheet,
                                            const SheetWeek& week) {
    auto loaded = agenda::load_week_planning(app, user, week.key);
    if (!loaded) return std::unexpected(loaded.error());

    const UserSession& session = *user.session;
    const std::span<const SheetUe> units = sheet != nullptr ? std::span(sheet->ue) : std::span<const SheetUe>();
    const TitlePairings pairings = load_title_pairings(app, session.user_id, sheet);
    const auto effective = effective_pairings(pairings.own, pairings.shared, units);
    auto events = assign_event_ues(agenda::drop_resit_invigilations(std::move(loaded->events)), units, effective);
    if (const auto first_week = events_week(emargement_week_events(app, session)))
        events = event_ue_codes(events, *first_week);

    WeekSheetRows rows{.slots = build_slot_rows(events), .ue_block = {}};
    for (SheetUe& unit : ue_block_rows(units, events, effective))
        rows.ue_block.push_back({std::move(unit.label), std::move(unit.code)});
    return rows;
}

}  // namespace kova::emargement
