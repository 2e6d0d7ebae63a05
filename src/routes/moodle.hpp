#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

Response moodle_courses(const AppState& app, Request& request);

}  // namespace kova::routes
