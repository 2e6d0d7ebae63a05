#pragma once

#include <string_view>

#include "core/agenda/event_lists.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

namespace kova::agenda {

/// Gives the events of a week page their details, their Moodle links and their course-unit codes, and counts the week
/// of `day` towards the student's campus. What cannot be had is left out; false when that includes a detail.
[[nodiscard]] bool enrich_fresh_week(const AppState& app, const UserSession& session, Events& events,
                                     std::string_view day);

}  // namespace kova::agenda
