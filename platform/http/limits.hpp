#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include "platform/ip_address.hpp"
#include "platform/time.hpp"

namespace kova::http {

/// What clients may take up. The size of a body is limited by its route.
struct Limits {
    std::size_t connections = 1024;
    /// From one address, so that a single client cannot take every place.
    std::size_t connections_per_client = 64;
    /// Addresses that carry many clients each, such as our own proxies: only the whole server's limit holds them.
    std::vector<IpNetwork> proxies;
    std::size_t head_bytes = std::size_t{32} << 10;
    /// Before the first byte of a request.
    std::chrono::milliseconds idle_time = 75s;
    /// The same, once three places in four are taken: an idle client then gives way to those who have a request.
    std::chrono::milliseconds crowded_idle_time = 5s;
    /// From there to the end of its head.
    std::chrono::milliseconds head_time = 15s;
    /// How far a body, in either direction, may fall behind the pace of a very slow line.
    std::chrono::milliseconds stall_time = 30s;
    /// Requests whose body is over `bulk_body_bytes` that are handled at once, from the end of their body to their
    /// answer; the others wait for a turn, for as long as a body may stall. Each such request keeps a core busy for a
    /// while: a crowd of them on every core would slow every other request of the server as much.
    std::size_t bulk_requests = std::max(2U, std::thread::hardware_concurrency() / 2);
    /// How long a turn lasts at most. Work on a body takes far less; a handler that then waits on something else, such
    /// as the school or a child process, holds up the others no longer than this.
    std::chrono::milliseconds bulk_turn_time = 1s;
    std::size_t bulk_body_bytes = std::size_t{256} << 10;
};

}  // namespace kova::http
