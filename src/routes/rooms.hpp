#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

Response carte_page(const AppState& app, Request& request);
Response rooms_list(const AppState& app, Request& request);
Response rooms_map(const AppState& app, Request& request);
Response admin_room_map(const AppState& app, Request& request);
Response mobile_rooms_map(const AppState& app, Request& request);
Response room_schedule(const AppState& app, Request& request);
Response free_rooms(const AppState& app, Request& request);

}  // namespace kova::routes
