#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

Response planning_events(const AppState& app, Request& request);
Response event_detail(const AppState& app, Request& request);
Response event_roster(const AppState& app, Request& request);
Response events_batch(const AppState& app, Request& request);
Response scan_status(const AppState& app, Request& request);

}  // namespace kova::routes
