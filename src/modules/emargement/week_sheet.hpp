#pragma once

#include <vector>

#include "auth/portal_result.hpp"
#include "auth/signed_in_user.hpp"
#include "core/emargement/sheet_rows.hpp"
#include "core/emargement/weeks.hpp"
#include "records/sheets.hpp"
#include "state/app_state.hpp"

namespace kova::emargement {

/// What a week's sheet lists: its slot rows and its course-unit block.
struct WeekSheetRows {
    std::vector<SheetSlotRow> slots;
    std::vector<SheetUeRow> ue_block;
};

/// The rows of the student's sheet for `week`: the week's events with the codes that `sheet`, the student's answers
/// and their classmates' give them, and the school's labels in its first week. Without a sheet, the events keep the
/// codes they have. Fails as the week's timetable does; it may repair the portal bridge, which updates `user`.
[[nodiscard]] PortalResult<WeekSheetRows> week_sheet_rows(const AppState& app, SignedInUser& user,
                                                          const StudentSheet* sheet, const SheetWeek& week);

}  // namespace kova::emargement
