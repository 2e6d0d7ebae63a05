#pragma once

#include <string_view>
#include <vector>

#include "auth/portal_result.hpp"
#include "auth/signed_in_user.hpp"
#include "core/emargement/sheet_rows.hpp"
#include "records/events.hpp"
#include "records/pairing.hpp"
#include "records/sheets.hpp"
#include "state/app_state.hpp"

namespace kova::emargement {

/// One week as its sheet lists it. The download and the signature preview both take it from here, so that a preview
/// shows the rows that the sheet will have.
struct WeekRows {
    /// The week's own events, with their course units.
    std::vector<AgendaEvent> events;
    /// The student's pairings, merged with their classmates' answers.
    std::vector<TitlePairing> pairings;
    /// One for each slot, in sheet order.
    std::vector<SheetSlotRow> slots;
};

/// The rows of the week of `monday_key`. Without a sheet, events keep the units they have or the pairings give them.
/// Fails as the week's timetable does; it may repair the bridge, which updates `user`.
[[nodiscard]] PortalResult<WeekRows> week_sheet_rows(const AppState& app, SignedInUser& user,
                                                     std::string_view monday_key, const StudentSheet* sheet);

}  // namespace kova::emargement
