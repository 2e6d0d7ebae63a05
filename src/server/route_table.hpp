#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "routes/handler.hpp"

namespace kova::server {

struct Route {
    std::string_view method;
    std::string_view path;
    http::Response (*handler)(const AppState& app, http::Request& request);
    std::size_t body_limit = std::size_t{32} << 20;
};

/// Every route of a shared server. Local mode has those that `local_route_allowed` lets through.
[[nodiscard]] std::vector<Route> route_table();

}  // namespace kova::server
