#pragma once

#include <string_view>

#include "auth/portal_result.hpp"
#include "auth/signed_in_user.hpp"
#include "core/agenda/event_lists.hpp"
#include "state/app_state.hpp"

/// Every room has a calendar of its own in the portal's agenda, which any student may read.
namespace kova::rooms {

/// All the events of the room's week around `day`, in the order of the page. A page cut short is a failure, since a
/// room would seem free where its missing events are.
[[nodiscard]] PortalResult<agenda::Events> fetch_room_week(const AppState& app, const UserSession& session,
                                                           std::string_view room_id, std::string_view day);

/// The room's events on `day`, kept a quarter of an hour for everybody. It may repair the bridge, which updates `user`.
[[nodiscard]] PortalResult<agenda::Events> room_day(const AppState& app, SignedInUser& user, std::string_view room_id,
                                                    std::string_view day);

}  // namespace kova::rooms
