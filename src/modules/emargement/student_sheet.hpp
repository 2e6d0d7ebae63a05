#pragma once

#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "core/emargement/header_gap.hpp"
#include "platform/http/status.hpp"
#include "records/session.hpp"
#include "records/sheets.hpp"
#include "state/app_state.hpp"

namespace kova::emargement {

/// What the student is told when no sheet can be had: a status and a French text.
struct SheetRefusal {
    http::Status status;
    std::string message;
};

struct NoProfileYet {};

/// A sheet composed from the profile, the fields it would have to invent, or nothing while no profile is stored.
using SheetResolution = std::variant<StudentSheet, std::vector<HeaderGap>, NoProfileYet>;

/// The student's sheet: their own from Moodle, else one composed from their profile. Never stores a composed sheet.
[[nodiscard]] std::expected<StudentSheet, SheetRefusal> student_sheet(const AppState& app, const UserSession& session);

/// Composes a sheet from the stored profile, the names that Moodle gives and the units of the campus and TAF.
[[nodiscard]] SheetResolution composed_student_sheet(const AppState& app, const UserSession& session);

[[nodiscard]] SheetStatus sheet_status_from_lookup(const SheetResolution& resolution);

}  // namespace kova::emargement
