#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "core/agenda/event_ref.hpp"
#include "records/directory.hpp"
#include "state/app_state.hpp"

namespace kova::agenda {

enum class NoRoster : std::uint8_t { not_own_event, detail_not_cached };

/// Who attends one of the user's own events, matched with the students' directory. It reads the cache only.
[[nodiscard]] std::expected<std::vector<PersonRef>, NoRoster> load_roster(const AppState& app, std::string_view user_id,
                                                                          const EventRef& event);

}  // namespace kova::agenda
