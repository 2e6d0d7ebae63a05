#include "routes/stats.hpp"

#include "modules/stats/year_stats.hpp"
#include "platform/json/value.hpp"
#include "routes/page.hpp"

namespace kova::routes {
namespace {

constexpr Page stats{.file = "stats/page.html", .path = "/stats", .title = "Stats", .theme_color = teal_theme};

}  // namespace

Response stats_page(const AppState& app, Request& request) {
    return signed_in_page(app, request, stats);
}

Response stats_handler(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    return json_answer(stats::year_stats(app, *user));
}

Response mobile_stats(const AppState& app, Request& request) {
    const auto cookie = phone_cookie(request);
    if (!cookie) return text_answer(Status::bad_request, "missing X-Veld-Cookie");
    const auto figures = stats::phone_stats(app, *cookie);
    if (!figures && figures.error() == stats::PhoneRefusal::no_group) {
        return text_answer(Status::unauthorized, "group introuvable");
    }
    if (!figures) return text_answer(Status::unauthorized, "invalid VELD session");
    if (!*figures) return json_answer(json::Object{{"scanning", true}}, Status::accepted);
    return json_answer(**figures);
}

}  // namespace kova::routes
