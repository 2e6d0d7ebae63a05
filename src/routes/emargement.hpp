#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

/// The weeks that a sheet can be drawn up for, what became of the search for the student's sheet, and the course
/// titles that still lack a unit.
Response emargement_weeks(const AppState& app, Request& request);

/// One week's sheet, as a workbook or, with ".pdf", as a PDF.
Response emargement_sheet(const AppState& app, Request& request);

/// The student's answer for one course title.
Response emargement_ue_pairing(const AppState& app, Request& request);

Response emargement_page(const AppState& app, Request& request);

}  // namespace kova::routes
