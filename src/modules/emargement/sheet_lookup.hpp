#pragma once

#include <expected>
#include <optional>
#include <string>

#include "records/session.hpp"
#include "records/sheets.hpp"
#include "state/app_state.hpp"

/// Finding the student's attendance sheet among the files of the Moodle sheet course, and reading it.
namespace kova::emargement {

/// Why no lookup result came: a text for the log, never for the student.
struct LookupFailure {
    std::string message;
};

/// The student's sheet, read; or the fact that none bears their name; or that theirs cannot be read. Fails when
/// Moodle cannot list the course, or the session has no token or no name. Any request thread may call.
[[nodiscard]] std::expected<SheetLookup, LookupFailure> lookup_sheet(const AppState& app, const UserSession& session);

/// The stored lookup of the user, or a fresh one that is then stored: a week for a sheet, an hour otherwise.
[[nodiscard]] std::expected<SheetLookup, LookupFailure> cached_sheet_lookup(const AppState& app,
                                                                            const UserSession& session);

/// Where the course units of the sheets of one campus and TAF are kept, whether those come from a printed sheet or a
/// composed header; none for a class that its campus and TAF cannot name.
[[nodiscard]] std::optional<std::string> class_units_key(std::string_view campus, std::string_view taf);

/// The sheet's course units with the catalogue's titles where the sheet prints none, or a classmate's list when the
/// sheet has none. Stores a sheet's own list for its campus and TAF.
struct TitledUnits {
    std::vector<SheetUe> ue;
    bool shared = false;
};
[[nodiscard]] TitledUnits catalogue_ue_titles(const AppState& app, const UserSession& session,
                                              const SheetHeader& header, std::string_view campus);

}  // namespace kova::emargement
