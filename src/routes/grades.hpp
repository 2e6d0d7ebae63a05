#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

Response grades_page(const AppState& app, Request& request);
Response grades_report(const AppState& app, Request& request);

}  // namespace kova::routes
