#pragma once

#include <string_view>
#include <vector>

#include "records/events.hpp"
#include "state/app_state.hpp"

namespace kova::agenda {

/// Compares a complete `reading` of the week of `monday` with the user's previous one, which it replaces, and marks
/// each change of today or later as announced. A reading that has lost too many events is not believed.
void agenda_change_check(const AppState& app, std::string_view user_id, std::string_view monday,
                         const std::vector<EventSnapshot>& reading);

}  // namespace kova::agenda
