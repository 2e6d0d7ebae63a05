#include "routes/profile.hpp"

#include <string>

#include "core/ical/addresses.hpp"
#include "modules/profile/profile.hpp"
#include "routes/page.hpp"

namespace kova::routes {
namespace {

constexpr Page profile{.file = "profil/page.html",
                       .path = "/profil",
                       .title = "Profil",
                       .installation = Installation::icon,
                       .logger = log::Target{"kova::routes::profile"},
                       .render_failure = "profil template render failed"};

Response building() {
    return json_text_answer(R"({"status":"building"})", Status::accepted);
}

}  // namespace

Response profile_page(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return redirect("/");
    // Only an example for the student, of the school's calendar export.
    const std::string export_origin = "https://cal." + ical::url_parent_domain(app.school.portal_origin);
    return framed_page(app, request, profile, *user,
                       {{"portrait_id", user->session->user_id}, {"export_origin", export_origin}});
}

Response get_profile(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const auto stored = profile::load_profile(app, *user->session);
    return stored ? json_answer(*stored) : building();
}

Response refresh_profile(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    profile::reread_profile(app, *user->session);
    return building();
}

}  // namespace kova::routes
