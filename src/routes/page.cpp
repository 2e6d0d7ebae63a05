#include "routes/page.hpp"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "modules/telemetry.hpp"
#include "templates/embedded.hpp"

namespace kova::routes {
namespace {

using templates::Values;

const templates::Library& library() {
    static const templates::Library parsed(embedded_templates());
    return parsed;
}

void append(Values& values, Values more) {
    std::ranges::move(more, std::back_inserter(values));
}

std::vector<Values> navigation(const Page& page, bool is_admin) {
    std::vector<Values> links;
    const auto add = [&](const NavigationEntry& entry) {
        links.push_back(
            {{"path", entry.path}, {"icon", entry.icon}, {"label", entry.label}, {"active", entry.path == page.path}});
    };
    add({"/planning", "/", "Planning"});
    add({"/grades", "#", "Notes"});
    add({"/emargement", "=", "Émargement"});
    if (page.extra_entry) add(*page.extra_entry);
    add({"/annuaire", "@", "Annuaire"});
    add({"/carte", "o", "Carte"});
    add({"/stats", "%", "Stats"});
    add({"/profil", "*", "Profil"});
    if (is_admin) add({"/admin", "!", "Admin"});
    return links;
}

Values head_values(const AppState& app, const Request& request, const Page& page) {
    const AnalyticsSettings& analytics = app.config.analytics;
    return {
        {"nonce", request.nonce},
        {"local", app.local},
        {"title", page.title},
        {"theme_color", page.theme_color},
        {"installable", page.installation != Installation::none},
        {"full_screen", page.installation == Installation::full_screen},
        {"analytics_script", analytics.script_usable ? analytics.script_url : ""},
        {"analytics_website", analytics.website_id},
        {"analytics_tag", analytics.tag},
    };
}

Values frame_values(const AppState& app, const Page& page, const SignedInUser& user) {
    const TelemetryTags tags = telemetry_tags(app, *user.session);
    const bool is_admin = app.config.is_admin(user.session->user_id);
    return {
        {"telemetry", tags.present},
        {"campus", tags.campus},
        {"ical", tags.has_ical ? "yes" : "no"},
        {"push", tags.push ? "yes" : "no"},
        {"is_admin", is_admin},
        {"csrf_token", ensure_csrf_token(app, user)},
        {"unlisted", page.unlisted},
        {"library_style", page.library_style},
        {"brand", page.brand},
        {"navigation", navigation(page, is_admin)},
    };
}

}  // namespace

void prepare_pages() {
    (void)library();
}

Response public_page(const AppState& app, const Request& request, const Page& page, Values values) {
    if (request.nonce.empty()) return text_answer(Status::internal_server_error, "The request's CSP nonce is missing");
    append(values, head_values(app, request, page));
    auto html = library().render(page.file, values);
    if (!html) {
        page.logger.error(page.render_failure, {{"error", html.error()}});
        return text_answer(Status::internal_server_error, "Internal error");
    }
    return html_answer(std::move(*html));
}

Response framed_page(const AppState& app, const Request& request, const Page& page, const SignedInUser& user,
                     Values values) {
    append(values, frame_values(app, page, user));
    return public_page(app, request, page, std::move(values));
}

Response signed_in_page(const AppState& app, const Request& request, const Page& page) {
    const auto user = session_from_request(app, request);
    return user ? framed_page(app, request, page, *user) : redirect("/");
}

}  // namespace kova::routes
