#include "routes/home_pages.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "auth/session_store.hpp"
#include "modules/feeds/user_feed.hpp"
#include "routes/page.hpp"
#include "templates/embedded.hpp"

namespace kova::routes {
namespace {

constexpr Page login{.file = "login/page.html", .path = "/", .title = "Norvane", .theme_color = teal_theme};
constexpr Page planning{.file = "planning/page.html", .path = "/planning", .title = "Emploi du temps"};

// The style sheet makes a day's column as high as these thirteen hours.
constexpr int start_hour = 8;
constexpr int end_hour = 21;

std::vector<templates::Values> hour_labels() {
    std::vector<templates::Values> labels;
    for (int hour = start_hour; hour < end_hour; ++hour) labels.push_back({{"hour", hour}});
    return labels;
}

/// Gives a session without a feed the address that the student has saved since, if any. True when it now has one.
bool adopt_stored_feed(const AppState& app, const SignedInUser& user) {
    if (!user.session->ical_url.empty()) return true;
    const auto stored = feeds::stored_feed_url(app, user.session->user_id);
    if (!stored || stored->empty()) return false;
    update_session(app, user.session_id, [&](UserSession& session) {
        if (session.ical_url.empty()) session.ical_url = *stored;
    });
    return true;
}

std::string session_place(const AppState& app) {
    const auto [on_redis, sealed] = session_storage(app);
    if (app.local)
        return sealed ? "dans un fichier chiffré sur cet ordinateur" : "dans la mémoire de KOVA, sur cet ordinateur";
    const std::string place = on_redis ? "dans Redis" : "dans la mémoire du serveur";
    return sealed ? place + " et dans un fichier chiffré du serveur" : place;
}

}  // namespace

Response login_page(const AppState& app, Request& request) {
    if (session_from_request(app, request)) return redirect("/planning");
    return public_page(app, request, login,
                       {{"source_url", app.school.source_url},
                        {"portal_url", app.school.portal_origin},
                        {"session_place", session_place(app)}})
        .with_header("cache-control", "no-store, no-cache, must-revalidate, max-age=0")
        .with_header("pragma", "no-cache");
}

Response planning_page(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return redirect("/");
    const bool has_feed = adopt_stored_feed(app, *user);
    const std::string email = app.school.login_email(user->session->username);
    return framed_page(app, request, planning, *user,
                       {{"start_hour", start_hour},
                        {"hours", hour_labels()},
                        {"show_ical_capture", !has_feed && !email.empty()},
                        {"login_email", email},
                        {"hub_origin", app.school.hub_origin}});
}

Response service_worker(const AppState& /*app*/, Request& /*request*/) {
    static const auto script = std::ranges::find(embedded_templates(), "service_worker.js", &EmbeddedFile::name);
    return {Status::ok, "application/javascript", std::string(script->bytes)};
}

}  // namespace kova::routes
