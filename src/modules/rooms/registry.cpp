#include "modules/rooms/registry.hpp"

#include "cache/keys.hpp"
#include "core/rooms/rooms.hpp"

namespace kova::rooms {

std::vector<RoomListItem> room_list(const AppState& app) {
    return room_list_items(app.cache.hgetall(keys::room_registry));
}

std::vector<RoomPositionItem> room_map(const AppState& app) {
    const auto registry = app.cache.hgetall(keys::room_registry);
    return room_position_items(registry, app.cache.hgetall(keys::room_map));
}

std::expected<void, PlacementRefusal> place_room(const AppState& app, const RoomMapBody& body) {
    if (!is_room_number(body.id)) return std::unexpected(PlacementRefusal::bad_room);
    if (!body.lat && !body.lon) {
        app.cache.hdel(keys::room_map, body.id);
        return {};
    }
    const auto position = body.lat && body.lon ? position_text(*body.lat, *body.lon) : std::nullopt;
    if (!position) return std::unexpected(PlacementRefusal::bad_position);
    app.cache.hset(keys::room_map, body.id, *position);
    return {};
}

}  // namespace kova::rooms
