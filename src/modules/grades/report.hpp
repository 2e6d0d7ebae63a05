#pragma once

#include <memory>
#include <string>

#include "auth/portal_result.hpp"
#include "records/grades.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

namespace kova::grades {

struct LoadedReport {
    std::shared_ptr<const GradesReport> report;
    bool from_cache = false;
};

/// The student's report from the cache, else from the portal with its credits completed; then it is kept for
/// `GRADES_CACHE_TTL`, unless it has no unit. It fails when the portal cannot give the export.
[[nodiscard]] PortalResult<LoadedReport> load_grades_report(const AppState& app, const UserSession& session);

/// The HTML export of the portal's grade report for `session`: two requests, in a cookie jar of their own.
[[nodiscard]] PortalResult<std::string> fetch_grades_export(const AppState& app, const UserSession& session);

}  // namespace kova::grades
