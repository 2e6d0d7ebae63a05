#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/session.hpp"
#include "state/app_state.hpp"

namespace kova::feeds {

/// This week and the next three as iCalendar text, for the subscription `token` and its `session`. Weeks come from the
/// cache where they can, and a week page cut short is no week. Empty when one of them cannot be had at all: a calendar
/// program would take its absence for cancelled classes.
[[nodiscard]] std::optional<std::string> export_calendar(const AppState& app, std::string_view token,
                                                         const UserSession& session);

}  // namespace kova::feeds
