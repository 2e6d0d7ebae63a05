#include "routes/feeds.hpp"

#include "modules/feeds/feed_settings.hpp"
#include "modules/feeds/user_feed.hpp"
#include "platform/json/value.hpp"
#include "records/requests.hpp"

namespace kova::routes {

Response get_ical_feed(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const std::string address = feeds::stored_feed_url(app, user->session->user_id).value_or(user->session->ical_url);
    return json_answer(json::Object{{"configured", !address.empty()}, {"url", address}});
}

Response set_ical_feed(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const auto body = read_json<FeedBody>(request);
    if (!body) return body.error();
    const auto events = feeds::set_feed(app, *user, body->url);
    if (!events) return json_answer(json::Object{{"ok", false}, {"error", events.error()}}, Status::bad_request);
    return json_answer(json::Object{{"ok", true}, {"events", *events}});
}

Response forget_ical_feed(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    feeds::forget_feed(app, *user);
    return json_answer(json::Object{{"ok", true}});
}

Response discover_ical_feed(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const std::string address = feeds::discover_ical_location(app, user->session->username);
    if (!feeds::set_feed(app, *user, address)) return json_answer(json::Object{{"ok", false}});
    return json_answer(json::Object{{"ok", true}, {"url", address}});
}

}  // namespace kova::routes
