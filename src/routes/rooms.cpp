#include "routes/rooms.hpp"

#include "core/agenda/event_ref.hpp"
#include "core/rooms/rooms.hpp"
#include "modules/agenda/portal_client.hpp"
#include "modules/rooms/busy.hpp"
#include "modules/rooms/registry.hpp"
#include "modules/rooms/schedule.hpp"
#include "platform/json/json.hpp"
#include "platform/json/value.hpp"
#include "records/requests.hpp"
#include "records/rooms.hpp"
#include "routes/page.hpp"
#include "routes/portal_failure.hpp"

namespace kova::routes {
namespace {

constexpr Page carte{.file = "carte/page.html",
                     .path = "/carte",
                     .title = "Carte des salles",
                     .installation = Installation::icon,
                     .library_style = "/static/leaflet.css"};

constexpr std::string_view bad_room = "id (NumRes) invalide";
constexpr std::string_view bad_date = "date=YYYYMMDD requis";

}  // namespace

Response carte_page(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return redirect("/");
    json::Array campuses;
    for (const auto& campus : app.school.campuses) {
        campuses.emplace_back(json::Object{
            {"key", campus.key}, {"label", campus.label}, {"lat", campus.latitude}, {"lon", campus.longitude}});
    }
    return framed_page(app, request, carte, *user,
                       {{"campuses", json::write(campuses)}, {"tile_url", app.school.tile_url_template}});
}

Response rooms_list(const AppState& app, Request& request) {
    if (!session_from_request(app, request)) return Status::unauthorized;
    return json_answer(rooms::room_list(app));
}

Response rooms_map(const AppState& app, Request& request) {
    if (!session_from_request(app, request)) return Status::unauthorized;
    return json_answer(rooms::room_map(app));
}

Response admin_room_map(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    if (!app.config.is_admin(user->session->user_id)) return Status::forbidden;
    const auto body = read_json<RoomMapBody>(request);
    if (!body) return body.error();
    const auto placed = rooms::place_room(app, *body);
    if (!placed && placed.error() == rooms::PlacementRefusal::bad_room)
        return text_answer(Status::bad_request, bad_room);
    if (!placed) return text_answer(Status::bad_request, "lat/lon invalides");
    return Status::ok;
}

Response mobile_rooms_map(const AppState& app, Request& request) {
    const auto cookie = phone_cookie(request);
    if (!cookie) return text_answer(Status::bad_request, "missing X-Veld-Cookie");
    if (!agenda::mobile_portal_user(app, *cookie)) return text_answer(Status::unauthorized, "invalid VELD session");
    return json_answer(rooms::room_map(app));
}

Response room_schedule(const AppState& app, Request& request) {
    const auto query = read_query<RoomScheduleQuery>(request);
    if (!query) return query.error();
    auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    if (!rooms::is_room_number(query->id)) return text_answer(Status::bad_request, bad_room);
    if (!agenda::is_event_date(query->date)) return text_answer(Status::bad_request, bad_date);
    const auto events = rooms::room_day(app, *user, query->id, query->date);
    return events ? json_answer(*events) : portal_failure(app, *user, events.error());
}

Response free_rooms(const AppState& app, Request& request) {
    const auto query = read_query<FreeRoomsQuery>(request);
    if (!query) return query.error();
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    if (!agenda::is_event_date(query->date)) return text_answer(Status::bad_request, bad_date);
    const auto minute = rooms::query_minute(query->time);
    if (!minute) return text_answer(Status::bad_request, "time=HHMM requis");
    auto answer = rooms::free_rooms(app, *user, query->date, *minute);
    answer.time = query->time;
    return json_answer(answer);
}

}  // namespace kova::routes
