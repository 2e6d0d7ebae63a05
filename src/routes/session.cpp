#include "routes/session.hpp"

#include "auth/keep_alive.hpp"
#include "auth/session_store.hpp"
#include "cache/keys.hpp"
#include "modules/telemetry.hpp"

namespace kova::routes {
namespace {

constexpr std::uint64_t max_pings = 60;
constexpr auto pings_window = 1h;

struct Identity {
    std::string group_id;
    bool is_admin = false;
    std::string user_id;
};
KOVA_RECORD(Identity, group_id, is_admin, user_id);

struct CampusAnswer {
    std::optional<std::string> campus;
};
KOVA_RECORD(CampusAnswer, campus);

}  // namespace

Response session_ping(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const std::string& id = user->session_id;
    if (app.cache.incr_with_ttl(keys::session_pings(id), pings_window) > max_pings) return Status::too_many_requests;

    const auto lifetime = refresh_session_lifetime(app, *user);
    if (!lifetime) return Status::no_content;
    touch_bridge(app, id);
    return Response(Status::no_content).with_cookie(session_cookie(id, *lifetime, !app.local));
}

Response whoami(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const UserSession& session = *user->session;
    return json_answer(Identity{session.group_id, app.config.is_admin(session.user_id), session.user_id});
}

Response campus_vote(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    return json_answer(CampusAnswer{user_campus(app, user->session->user_id)});
}

}  // namespace kova::routes
