#include "routes/assos.hpp"

#include "modules/assos/assos.hpp"

namespace kova::routes {

Response asso_list(const AppState& app, Request& request) {
    if (!session_from_request(app, request)) return Status::unauthorized;
    return json_answer(assos::list_assos(app.cache));
}

Response asso_events(const AppState& app, Request& request) {
    if (!session_from_request(app, request)) return Status::unauthorized;
    return json_answer(assos::all_asso_events(app));
}

Response admin_save_asso(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    if (!app.config.is_admin(user->session->user_id)) return Status::forbidden;
    const auto body = read_json<AssoUpsertBody>(request);
    if (!body) return body.error();

    const auto saved = assos::save_asso(app.cache, *body, user->session->user_id, app.clock.unix_seconds());
    return saved ? json_answer(*saved) : text_answer(Status::bad_request, saved.error());
}

Response admin_delete_asso(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    if (!app.config.is_admin(user->session->user_id)) return Status::forbidden;
    const std::string& slug = request.parameter("slug");
    if (!assos::is_valid_slug(slug)) return text_answer(Status::bad_request, "Invalid slug");
    assos::delete_asso(app.cache, slug);
    return Status::no_content;
}

}  // namespace kova::routes
