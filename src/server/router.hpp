#pragma once

#include <filesystem>
#include <string_view>

#include "platform/http/router.hpp"
#include "state/app_state.hpp"

namespace kova::server {

/// False for the routes that make sense only on a server that several people share.
[[nodiscard]] bool local_route_allowed(std::string_view path);

/// The whole site: the route table and the files of `static_folder`, inside the middleware. `app` must outlive it.
[[nodiscard]] http::Handler build_router(const AppState& app, std::filesystem::path static_folder);

}  // namespace kova::server
