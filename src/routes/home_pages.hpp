#pragma once

#include "routes/handler.hpp"

/// Where a student arrives: the sign-in page without a session, the timetable with one.
namespace kova::routes {

/// GET /
[[nodiscard]] Response login_page(const AppState& app, Request& request);
/// GET /planning
[[nodiscard]] Response planning_page(const AppState& app, Request& request);
/// GET /sw.js. It is not among the static files because a worker controls only the paths under its own.
[[nodiscard]] Response service_worker(const AppState& app, Request& request);

}  // namespace kova::routes
