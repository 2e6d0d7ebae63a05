#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

Response get_ical_token(const AppState& app, Request& request);
Response revoke_ical_token(const AppState& app, Request& request);
/// For calendar programs: the token in the path stands for the student.
Response serve_ical_subscription(const AppState& app, Request& request);

}  // namespace kova::routes
