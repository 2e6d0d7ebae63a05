#pragma once

#include <span>

#include "records/events.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

namespace kova::catalogue {

/// Adds the course units of `events` to those known for the student's group, at most once a minute for a group. It
/// gives way to the student's requests and may have to build the course-sheet index, so it belongs in a task.
void record_course_codes(const AppState& app, const UserSession& session, std::span<const AgendaEvent> events);

/// The same in a task of its own. Within the minute it starts none and copies nothing.
void record_codes_task(const AppState& app, const UserSession& session, std::span<const AgendaEvent> events);

}  // namespace kova::catalogue
