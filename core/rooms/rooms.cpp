#include "core/rooms/rooms.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/json/json.hpp"
#include "platform/json/value.hpp"
#include "platform/text.hpp"

namespace kova::rooms {
namespace {

constexpr std::uint32_t hours_per_day = 24;
constexpr std::uint32_t minutes_per_hour = 60;
constexpr double max_latitude = 90;
constexpr double max_longitude = 180;

/// Two bytes that read as a small unsigned number: "07", or "+7".
std::optional<std::uint32_t> two_byte_number(std::string_view part) {
    if (part.size() != 2 || !text::is_ascii_digit(part[1])) return std::nullopt;
    if (part[0] == '+') return static_cast<std::uint32_t>(part[1] - '0');
    if (!text::is_ascii_digit(part[0])) return std::nullopt;
    return static_cast<std::uint32_t>((part[0] - '0') * 10 + (part[1] - '0'));
}

}  // namespace

bool is_room_number(std::string_view id) {
    return !id.empty() && text::is_digits(id);
}

std::optional<std::uint32_t> query_minute(std::string_view time) {
    if (time.size() < 4) return std::nullopt;
    const auto hours = two_byte_number(time.substr(0, 2));
    const auto minutes = two_byte_number(time.substr(2, 2));
    if (!hours || !minutes || *hours >= hours_per_day || *minutes >= minutes_per_hour) return std::nullopt;
    return *hours * minutes_per_hour + *minutes;
}

std::optional<std::uint32_t> detail_minutes(std::string_view time) {
    // Byte 3 is skipped, but must not be part of a longer character.
    if (time.size() < 5 || text::floor_boundary(time, 3) != 3) return std::nullopt;
    const auto hours = two_byte_number(time.substr(0, 2));
    const auto minutes = two_byte_number(time.substr(3, 2));
    if (!hours || !minutes) return std::nullopt;
    return *hours * minutes_per_hour + *minutes;
}

bool is_busy_at(std::span<const BusyPeriod> periods, std::uint32_t minute) {
    return std::ranges::any_of(
        periods, [minute](BusyPeriod period) { return period.first <= minute && minute < period.second; });
}

std::vector<RoomListItem> room_list_items(HashPairs registry) {
    std::ranges::stable_sort(registry, {}, &HashPairs::value_type::second);
    std::vector<RoomListItem> items;
    items.reserve(registry.size());
    for (auto& [id, label] : registry) items.push_back({.code = std::move(label), .id = std::move(id)});
    return items;
}

std::vector<RoomPositionItem> room_position_items(const HashPairs& registry, const HashPairs& positions) {
    const std::unordered_map<std::string_view, std::string_view> labels(registry.begin(), registry.end());
    std::vector<RoomPositionItem> items;
    for (const auto& [id, stored] : positions) {
        const auto value = json::read<json::Value>(text::trim(stored, " \t\n\r"));
        if (!value) continue;
        const auto lat = (*value)["lat"].as_double();
        const auto lon = (*value)["lon"].as_double();
        if (!lat || !lon) continue;
        const auto label = labels.find(id);
        items.push_back(
            {.code = std::string(label == labels.end() ? id : label->second), .id = id, .lat = *lat, .lon = *lon});
    }
    return items;
}

std::optional<std::string> position_text(double lat, double lon) {
    if (!(std::abs(lat) <= max_latitude) || !(std::abs(lon) <= max_longitude)) return std::nullopt;
    return json::write(StoredPosition{.lat = lat, .lon = lon});
}

}  // namespace kova::rooms
