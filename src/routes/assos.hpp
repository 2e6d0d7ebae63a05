#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

Response asso_list(const AppState& app, Request& request);
/// The events of every active association, which the timetable page draws over the week that it shows.
Response asso_events(const AppState& app, Request& request);
/// For administrators: registers an association or replaces it.
Response admin_save_asso(const AppState& app, Request& request);
Response admin_delete_asso(const AppState& app, Request& request);

}  // namespace kova::routes
