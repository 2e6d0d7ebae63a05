#pragma once

#include "platform/http/router.hpp"
#include "state/app_state.hpp"

// The layers around every route. Each one answers by itself, or hands the request to `next` and may change the answer.
namespace kova::server {

using Middleware = http::Response(const AppState& app, http::Request& request, const http::Handler& next);

/// Any program on the computer can reach a loopback port, so the API answers only to the desktop window's token.
Middleware local_middleware;
Middleware compression_middleware;
/// Tells in "server-timing" how long the answer's head took to make.
Middleware timing_middleware;
/// Gives the request its nonce, and the answer its content security policy and the other security headers.
Middleware csp_middleware;
/// Refuses what another site could have made the browser send.
Middleware csrf_middleware;
/// Answers "try again" when the sessions cannot be read, which no layer inside it or handler answers itself.
Middleware session_store_middleware;
/// Keeps API answers out of caches, and has the user's background work give way while one is being made.
Middleware no_store_middleware;

}  // namespace kova::server
