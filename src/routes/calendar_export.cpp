#include "routes/calendar_export.hpp"

#include <utility>

#include "modules/calendar_export.hpp"
#include "modules/feeds/subscription.hpp"
#include "platform/json/value.hpp"
#include "platform/text.hpp"

namespace kova::routes {
namespace {

// Some calendar programs add the extension to an address that already has it.
std::string_view without_extensions(std::string_view name) {
    while (const auto stem = text::strip_suffix(name, ".ics")) name = *stem;
    return name;
}

Response refusal_for(feeds::SubscriptionError error) {
    return error == feeds::SubscriptionError::unknown_token
               ? text_answer(Status::not_found, "Invalid or expired token")
               : text_answer(Status::internal_server_error, "Bad session data");
}

}  // namespace

Response get_ical_token(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    return json_answer(json::Object{{"url", "/ical/" + feeds::subscription_token(app, *user->session) + ".ics"}});
}

Response revoke_ical_token(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    feeds::revoke_subscription(app, user->session->user_id);
    return json_answer(json::Object{{"revoked", true}});
}

Response serve_ical_subscription(const AppState& app, Request& request) {
    const std::string_view token = without_extensions(request.parameter("token"));
    const auto session = feeds::subscription_session(app, token);
    if (!session) return refusal_for(session.error());
    auto calendar = feeds::export_calendar(app, token, *session);
    if (!calendar) {
        return text_answer(Status::service_unavailable, "VELD n'a rien pu être lu pour le moment.")
            .with_header("retry-after", "900");
    }
    return Response(Status::ok, "text/calendar; charset=utf-8", std::move(*calendar))
        .with_header("cache-control", "public, max-age=900");
}

}  // namespace kova::routes
