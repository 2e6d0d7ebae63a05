#pragma once

#include <chrono>
#include <cstddef>

#include "platform/http/router.hpp"
#include "platform/http/socket.hpp"

namespace kova::http {

/// What clients may take up. The size of a body is limited by its route.
struct Limits {
    std::size_t connections = 1024;
    std::size_t head_bytes = std::size_t{32} << 10;
    /// Before the first byte of a request.
    std::chrono::milliseconds idle_time = 75s;
    /// From there to the end of its head.
    std::chrono::milliseconds head_time = 15s;
    /// How far a body, in either direction, may fall behind the pace of a very slow line.
    std::chrono::milliseconds stall_time = 30s;
};

/// Answers one request after another, until the client leaves, stalls or breaks the protocol, or the calling task is
/// told to stop.
void serve_connection(Socket socket, const Handler& handler, const Limits& limits);

/// Answers 503 and closes, without waiting for anything.
void turn_away(Socket socket);

}  // namespace kova::http
