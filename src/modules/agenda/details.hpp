#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "auth/portal_result.hpp"
#include "auth/signed_in_user.hpp"
#include "core/agenda/event_ref.hpp"
#include "records/events.hpp"
#include "state/app_state.hpp"

/// An event's teachers, room, exact times and learners take one request to the portal each, so a detail is cached
/// whole, for everybody. Its learners are withheld when it is given to a user who does not take part in the event.
namespace kova::agenda {

/// With its learners; null when it is not cached.
[[nodiscard]] std::shared_ptr<const EventDetail> cached_detail(const AppState& app, const EventRef& event);
void store_detail(const AppState& app, const EventRef& event, const EventDetail& detail);

/// The details of `events` in their order, with their learners, from the cache or the portal. One that could not be had
/// is null. The bridge is not repaired.
[[nodiscard]] std::vector<std::shared_ptr<const EventDetail>> fetch_event_details(const AppState& app,
                                                                                  const UserSession& session,
                                                                                  std::span<const EventRef> events);

struct LoadedDetail {
    EventDetail detail;
    bool from_cache = false;
};

/// What `user` may see of one event.
[[nodiscard]] PortalResult<LoadedDetail> load_event_detail(const AppState& app, SignedInUser& user,
                                                           const EventRef& event);

/// By cache key, which is how the timetable page names them too.
using DetailBatch = std::map<std::string, EventDetail>;

/// What `user` may see of distinct `events`, without those that could not be read. It fails only when the portal
/// session is lost and cannot be revived.
[[nodiscard]] PortalResult<DetailBatch> load_detail_batch(const AppState& app, SignedInUser& user,
                                                          std::span<const EventRef> events);

}  // namespace kova::agenda
