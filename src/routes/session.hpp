#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

/// Keeps the session, its cookie and its bridge alive while a page is open.
Response session_ping(const AppState& app, Request& request);
Response whoami(const AppState& app, Request& request);
/// The user's campus, as their timetable suggests it.
Response campus_vote(const AppState& app, Request& request);

}  // namespace kova::routes
