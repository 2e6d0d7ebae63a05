#include "modules/rooms/schedule.hpp"

#include <chrono>
#include <utility>

#include "auth/bridge.hpp"
#include "cache/keys.hpp"
#include "modules/agenda/portal_client.hpp"

namespace kova::rooms {
namespace {

constexpr std::chrono::seconds room_day_lifetime{900};

}  // namespace

PortalResult<agenda::Events> fetch_room_week(const AppState& app, const UserSession& session, std::string_view room_id,
                                             std::string_view day) {
    auto week = agenda::read_agenda_week(app, session, day, agenda::room_calendar(room_id));
    if (!week) return std::unexpected(std::move(week.error()));
    if (!week->whole) return std::unexpected(ServiceError::service("la page de l'agenda est tronquée"));
    return std::move(week->events);
}

PortalResult<agenda::Events> room_day(const AppState& app, SignedInUser& user, std::string_view room_id,
                                      std::string_view day) {
    const auto key = keys::room_day(room_id, day);
    if (const auto cached = app.cache.get_json<agenda::Events>(key)) return *cached;

    auto week =
        with_bridge(app, user, [&](const UserSession& session) { return fetch_room_week(app, session, room_id, day); });
    if (!week) return week;
    std::erase_if(*week, [day](const AgendaEvent& event) { return event.date != day; });
    app.cache.set_json(key, *week, room_day_lifetime);
    return week;
}

}  // namespace kova::rooms
