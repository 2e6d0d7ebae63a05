#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

// The student's own feed, which KOVA reads.
Response get_ical_feed(const AppState& app, Request& request);
Response set_ical_feed(const AppState& app, Request& request);
Response forget_ical_feed(const AppState& app, Request& request);
Response discover_ical_feed(const AppState& app, Request& request);

}  // namespace kova::routes
