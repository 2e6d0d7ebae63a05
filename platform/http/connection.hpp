#pragma once

#include "platform/http/limits.hpp"
#include "platform/http/router.hpp"
#include "platform/http/seats.hpp"
#include "platform/http/socket.hpp"

namespace kova::http {

/// Answers one request after another, until the client leaves, stalls or breaks the protocol, the calling task is
/// told to stop, or the server takes back its seat while it waits for a request.
void serve_connection(Socket socket, Seats::Seat& seat, const Handler& handler, const Limits& limits);

/// Answers 503 and closes, without waiting for anything.
void turn_away(Socket socket);

}  // namespace kova::http
