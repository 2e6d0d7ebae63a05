#include "modules/grades/report.hpp"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "auth/portal_cookies.hpp"
#include "cache/keys.hpp"
#include "core/grades/portal_pages.hpp"
#include "core/grades/report.hpp"
#include "core/portal/lost_session.hpp"
#include "modules/grades/credits.hpp"
#include "modules/portal_requests.hpp"
#include "platform/http/status_text.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/url.hpp"

namespace kova::grades {
namespace {

constexpr log::Target logger{"kova::modules::grades"};

constexpr std::string_view viewer_path = "/OpDotNet/Commun/Assistant/Reporting/MSReportViewer.aspx";
constexpr std::string_view export_format = "HTML4.0";
constexpr std::size_t logged_address_bytes = 200;

constexpr std::chrono::days averaged_lifetime{400};
constexpr std::chrono::days announcement_lifetime{45};
constexpr std::chrono::days codes_lifetime{400};

FormFields viewer_form(const std::string& user_id) {
    return {{"EntityIds", user_id},    {"EntityType", "26"},         {"ViewId", "134"},      {"ReportType", "ANNUAIRE"},
            {"BaseContentType", "30"}, {"ApplicationAccess", "142"}, {"BaseObjectId", "134"}};
}

// Its length is logged before the page is judged.
constexpr PageReading unjudged{.lost = LostSessionTest::none};

/// A page that the portal sent, once it is sure to be no lost-session page nor an error.
PortalResult<std::string> page_text(PortalResult<PortalPage> page, std::string_view step) {
    if (!page) return std::unexpected(std::move(page.error()));
    logger.info(fmt::format("Grades step {}: got {} chars", step, page->text.size()));
    if (portal_session_lost(page->text)) return std::unexpected(ServiceError::session_lost());
    if (!page->ok()) {
        return std::unexpected(ServiceError::service(
            fmt::format("VELD a répondu {} au relevé de notes", http::status_text(page->status))));
    }
    return std::move(page->text);
}

/// Sets a marker for each unit that has an average now and had none at the previous reading. The first reading only
/// makes the list.
void mark_new_averages(const AppState& app, const std::string& user_id, const GradesReport& report) {
    std::vector<std::string> averaged;
    for (const UeGrades& unit : report.ues) {
        if (unit.weighted_average) averaged.push_back(unit.ue_code);
    }
    const auto previous = app.cache.get_json<std::vector<std::string>>(keys::averaged_units(user_id));
    app.cache.set_json(keys::averaged_units(user_id), averaged, averaged_lifetime);
    if (!previous) return;
    for (const std::string& code : averaged) {
        if (std::ranges::find(*previous, code) == previous->end()) {
            (void)app.cache.set_nx_ex(keys::announced_average(user_id, code), announcement_lifetime);
        }
    }
}

}  // namespace

PortalResult<std::string> fetch_grades_export(const AppState& app, const UserSession& session) {
    http::CookieJar jar = portal_cookie_jar(app.school, session.auth->cookies);
    const Portal portal(app, jar);

    logger.info(
        fmt::format("Grades step 1: POST {}{} (user_id={})", app.school.portal_origin, viewer_path, session.user_id));
    const auto viewer = page_text(portal.post(viewer_path, viewer_form(session.user_id), unjudged), "1");
    if (!viewer) return viewer;
    // Anything but a path of the portal would lead the student's cookies elsewhere.
    const auto prefix = export_url_base(*viewer);
    if (!prefix || !prefix->starts_with('/')) {
        return std::unexpected(ServiceError::service("Could not find ExportUrlBase in grades page"));
    }

    const std::string address = *prefix + std::string(export_format);
    const std::string logged = loggable_url(app.school.portal_origin + address);
    logger.info(fmt::format("Grades step 2: GET export URL: {}",
                            std::string_view(logged).substr(0, text::floor_boundary(logged, logged_address_bytes))));
    return page_text(portal.get(address, unjudged), "2");
}

PortalResult<LoadedReport> load_grades_report(const AppState& app, const UserSession& session) {
    if (auto cached = app.cache.get_json<GradesReport>(keys::grades_report(session.user_id))) {
        return LoadedReport{std::move(cached), true};
    }
    const auto page = fetch_grades_export(app, session);
    if (!page) return std::unexpected(page.error());

    const auto codes = report_ue_codes(*page);
    auto report = parse_grades_page(*page, complete_credits(app, session, codes));
    if (!report) return std::unexpected(ServiceError::service("le relevé de notes est illisible"));

    mark_new_averages(app, session.user_id, *report);
    if (!report->ues.empty()) {
        std::vector<std::string> all_codes;
        for (const UeGrades& unit : report->ues) all_codes.push_back(unit.ue_code);
        app.cache.set_json(keys::ue_codes(session.user_id), all_codes, codes_lifetime);
        app.cache.set_json(keys::grades_report(session.user_id), *report, app.config.grades_cache_ttl);
    }
    return LoadedReport{std::make_shared<const GradesReport>(std::move(*report)), false};
}

}  // namespace kova::grades
