#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

/// For a browser that has no session: a code that the student's phone scans.
Response pair_page(const AppState& app, Request& request);
/// Whether the phone has paired, and then, once, the session cookie.
Response pair_poll(const AppState& app, Request& request);
/// For the phone app, which sends its portal cookie in X-Veld-Cookie.
Response mobile_pair(const AppState& app, Request& request);

}  // namespace kova::routes
