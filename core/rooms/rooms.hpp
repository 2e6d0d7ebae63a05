#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/rooms.hpp"

/// The portal knows a room by its number, a text of digits in which leading zeros count: 0042 is not 42.
namespace kova::rooms {

using HashPairs = std::vector<std::pair<std::string, std::string>>;

[[nodiscard]] bool is_room_number(std::string_view id);

/// The minute of the day of "0930": two numbers of two bytes, each two digits or "+" and a digit. Bytes after the
/// fourth are ignored.
[[nodiscard]] std::optional<std::uint32_t> query_minute(std::string_view time);

/// The minutes since midnight of a detail page's time, "08:30" or "08h30": only the first five bytes count, and the
/// third is not looked at. Hours and minutes are not range-checked.
[[nodiscard]] std::optional<std::uint32_t> detail_minutes(std::string_view time);

/// Whether one of `periods` holds `minute`, its end excluded.
[[nodiscard]] bool is_busy_at(std::span<const BusyPeriod> periods, std::uint32_t minute);

/// The registry's rooms, ordered by label byte by byte; equal labels keep their order.
[[nodiscard]] std::vector<RoomListItem> room_list_items(HashPairs registry);

/// The rooms of `positions` whose stored text is an object with the numbers "lat" and "lon", in their order, named from
/// `registry`, or by their number when it does not know them.
[[nodiscard]] std::vector<RoomPositionItem> room_position_items(const HashPairs& registry, const HashPairs& positions);

/// The text of a position, if it is one on the globe: |lat| ≤ 90 and |lon| ≤ 180.
[[nodiscard]] std::optional<std::string> position_text(double lat, double lon);

}  // namespace kova::rooms
