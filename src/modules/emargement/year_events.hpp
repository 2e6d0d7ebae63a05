#pragma once

#include "core/agenda/event_lists.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

namespace kova::emargement {

/// The student's year as the year scan stored it, with their feed's corrections; empty before the first scan. It
/// never reads the portal.
[[nodiscard]] agenda::Events emargement_week_events(const AppState& app, const UserSession& session);

}  // namespace kova::emargement
