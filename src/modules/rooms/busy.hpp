#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "auth/portal_result.hpp"
#include "auth/signed_in_user.hpp"
#include "records/rooms.hpp"
#include "state/app_state.hpp"

/// Whether a room is free takes one read of its week and one of each of its events of the day, so the periods in which
/// it is taken are computed in the background, room by room, and kept twelve hours for everybody.
namespace kova::rooms {

/// The room's busy periods on `day`, from the cache or the portal; stored when read. The failure is that of the first
/// read that failed, and then nothing is stored.
[[nodiscard]] PortalResult<BusyList> compute_room_busy(const AppState& app, const UserSession& session,
                                                       std::string_view room_id, std::string_view day);

/// Computes them for `user`, repairing the bridge once. When the portal session is gone for good, so is the user's.
/// After a failure the room is tried again half a minute later; once it has failed a few times in a row, only every
/// quarter of an hour.
void room_busy_task(const AppState& app, SignedInUser user, std::string_view room_id, std::string_view day);

/// The rooms of the registry that are free at `minute` of `day`, and how many are not known yet, leaving out those that
/// keep failing. The computations that are missing are queued; each runs at its turn with the user's session as it is
/// stored then, if it still is.
[[nodiscard]] FreeRoomsAnswer free_rooms(const AppState& app, const SignedInUser& user, std::string_view day,
                                         std::uint32_t minute);

}  // namespace kova::rooms
