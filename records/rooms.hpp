#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/record.hpp"

namespace kova {

/// A room of the registry: the portal's number for it, and its label.
struct RoomListItem {
    std::string code;
    std::string id;

    bool operator==(const RoomListItem&) const = default;
};
KOVA_SORTED_RECORD(RoomListItem, code, id);

/// A room placed on the campus map, in degrees.
struct RoomPositionItem {
    std::string code;
    std::string id;
    double lat = 0;
    double lon = 0;

    bool operator==(const RoomPositionItem&) const = default;
};
KOVA_SORTED_RECORD(RoomPositionItem, code, id, lat, lon);

struct FreeRoomItem {
    std::string code;
    std::string id;
    /// Whether the room has a position on the map, readable or not.
    bool placed = false;

    bool operator==(const FreeRoomItem&) const = default;
};
KOVA_SORTED_RECORD(FreeRoomItem, code, id, placed);

struct FreeRoomsAnswer {
    std::string date;
    std::vector<FreeRoomItem> free;
    /// Rooms whose day is not known yet, leaving out those that the portal keeps failing.
    std::uint64_t pending = 0;
    std::string time;
    std::uint64_t total = 0;
};
KOVA_SORTED_RECORD(FreeRoomsAnswer, date, free, pending, time, total);

/// From and to, in minutes since midnight; the end is after the start.
using BusyPeriod = std::pair<std::uint32_t, std::uint32_t>;
/// A room's busy periods on one day, in the order of the portal's page.
using BusyList = std::vector<BusyPeriod>;

/// How a position is stored in the map.
struct StoredPosition {
    double lat = 0;
    double lon = 0;
};
KOVA_RECORD(StoredPosition, lat, lon);

}  // namespace kova
