#pragma once

#include <expected>
#include <vector>

#include "records/requests.hpp"
#include "records/rooms.hpp"
#include "state/app_state.hpp"

/// The rooms that event details have named, and those that administrators placed on the campus map. Any thread may
/// call; a failing store reads as no rooms.
namespace kova::rooms {

[[nodiscard]] std::vector<RoomListItem> room_list(const AppState& app);
[[nodiscard]] std::vector<RoomPositionItem> room_map(const AppState& app);

enum class PlacementRefusal : std::uint8_t { bad_room, bad_position };

/// Places the room, or takes it off the map when `body` has no coordinates. The room need not be known.
[[nodiscard]] std::expected<void, PlacementRefusal> place_room(const AppState& app, const RoomMapBody& body);

}  // namespace kova::rooms
