#include "routes/grades.hpp"

#include "modules/grades/report.hpp"
#include "routes/page.hpp"
#include "routes/portal_failure.hpp"

namespace kova::routes {
namespace {

constexpr Page grades{.file = "grades/page.html", .path = "/grades", .title = "Notes"};

}  // namespace

Response grades_page(const AppState& app, Request& request) {
    return signed_in_page(app, request, grades);
}

Response grades_report(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const auto loaded = grades::load_grades_report(app, *user->session);
    if (!loaded) return portal_failure(app, *user, loaded.error());
    return with_cache_status(json_answer(*loaded->report), loaded->from_cache);
}

}  // namespace kova::routes
