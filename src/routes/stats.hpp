#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

Response stats_page(const AppState& app, Request& request);
Response stats_handler(const AppState& app, Request& request);
Response mobile_stats(const AppState& app, Request& request);

}  // namespace kova::routes
