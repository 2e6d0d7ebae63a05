#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

/// Streams the steps of a sign-in, and last "done:" with a hand-off token or "error:" with a sentence.
Response login_stream(const AppState& app, Request& request);
/// Exchanges that token for the session cookie.
Response handoff(const AppState& app, Request& request);
Response logout(const AppState& app, Request& request);

}  // namespace kova::routes
