#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "records/events.hpp"

namespace kova::agenda {

/// The campus that the two letters at the head of a room's label name: "KE-104" is in "kerlo".
[[nodiscard]] std::optional<std::string_view> campus_of_code(std::string_view location);

/// The campus where most of `events` take place. Empty when no room tells.
[[nodiscard]] std::optional<std::string_view> main_campus(std::span<const AgendaEvent> events);

}  // namespace kova::agenda
