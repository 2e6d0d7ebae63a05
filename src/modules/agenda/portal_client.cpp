/*
 * Sends single requests to the portal's agenda and sorts the answers into usable pages, service
 * errors and lost sessions. A week takes two steps: one fetches and checks the page, the next
 * parses it and refuses a cut page without events. An event's detail is fetched and parsed in one
 * step. The last function needs only a cookie and asks the portal whose session it belongs to.
 */
#include "modules/agenda/portal_client.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "core/portal/context_script.hpp"
#include "core/portal/lost_session.hpp"
#include "modules/portal_requests.hpp"
#include "platform/http/status_text.hpp"
#include "platform/log.hpp"
#include "platform/percent_encoding.hpp"
#include "platform/text.hpp"

namespace kova::agenda {
namespace {

constexpr log::Target logger{"kova::modules::agenda"};

// The address ends in `token=`, so the session's encoded token has to be appended directly to it.
constexpr std::string_view week_address =
    "/Eplug/Agenda/Agenda.asp?IdApplication=190&TypeAcces=Utilisateur&groupe=31&token=";

// The portal answers 200 with a stub page once the bridge has lapsed; a real week is never this short.
constexpr std::size_t min_week_page_bytes = 10'000;

FormFields week_form(std::optional<std::string_view> day, std::string_view calendar) {
    FormFields form = {{"NomCal", std::string(calendar)},
                       {"TypVis", "Vis-Sem.xsl"},
                       {"DebHor", "07"},
                       {"FinHor", "20"},
                       {"ValGra", "60"},
                       {"NumLng", "1"}};
    // Without a day the field is left out, not sent empty: the form then has six fields instead of
    // seven.
    if (day) form.emplace(form.begin(), "NumDat", *day);
    return form;
}

}  // namespace

std::string user_calendar(std::string_view user_id) {
    return fmt::format("USR{}", user_id);
}

std::string room_calendar(std::string_view room_id) {
    return fmt::format("RES{}", room_id);
}

PortalResult<std::string> fetch_agenda_week(const AppState& app, const UserSession& session,
                                            std::optional<std::string_view> day, std::string_view calendar) {
    const auto form = week_form(day, calendar);
    logger.info(fmt::format("Fetch agenda: POST {}{} with {} form fields", app.school.portal_origin, week_address,
                            form.size()));
    auto page = Portal(app, session)
                    .post(std::string(week_address) + percent_encode(session.asp_token), form,
                          {.lost = LostSessionTest::body_or_asp_error, .charset = PageCharset::utf8});
    if (!page) return std::unexpected(std::move(page.error()));

    logger.debug(fmt::format("Agenda response: {} chars", page->text.size()));
    // The status is tested before the length, so a short error page is reported as a service error
    // and not as a lapsed session.
    if (!page->ok())
        return std::unexpected(
            ServiceError::service(fmt::format("VELD a répondu {} à l'agenda", http::status_text(page->status))));
    // A page of 9,999 bytes counts as a lost session; one of 10,000 is passed on.
    if (page->text.size() < min_week_page_bytes) return std::unexpected(ServiceError::session_lost());
    return std::move(page->text);
}

PortalResult<WeekPage> read_agenda_week(const AppState& app, const UserSession& session,
                                        std::optional<std::string_view> day, std::string_view calendar) {
    auto page = fetch_agenda_week(app, session, day, calendar);
    if (!page) return std::unexpected(std::move(page.error()));
    auto week = parse_agenda_week(*page);
    if (!week) return std::unexpected(ServiceError::service("la page de l'agenda est illisible"));
    // A cut page that still gave events is passed on with `whole` false, and a whole page without
    // events is a valid empty week.
    if (!week->whole && week->events.empty())
        return std::unexpected(ServiceError::service("la page de l'agenda est tronquée"));
    return std::move(*week);
}

PortalResult<DetailPage> fetch_event_detail_page(const AppState& app, const UserSession& session, const EventRef& event,
                                                 std::string_view calendar) {
    const auto address = fmt::format("/Eplug/Agenda/Eve-Det.asp?NumEve={}&DatSrc={}&NomCal={}",
                                     percent_encode(event.id), percent_encode(event.date), percent_encode(calendar));
    auto page = Portal(app, session).get(address, {.lost = LostSessionTest::none, .charset = PageCharset::utf8});
    if (!page) return std::unexpected(std::move(page.error()));
    if (!page->ok()) {
        return std::unexpected(ServiceError::service(
            fmt::format("Eve-Det answered {} for event {}", http::status_text(page->status), event.id)));
    }
    // The request itself runs without a lost-session test, so a lapsed session is looked for here,
    // before its page could be parsed as an event's detail.
    if (portal_session_lost(page->text)) return std::unexpected(ServiceError::session_lost());
    return parse_event_detail(page->text);
}

std::optional<std::string> mobile_portal_user(const AppState& app, std::string_view cookie) {
    const auto script = Portal(app, std::string(cookie)).context_script().value_or("");
    const auto id = context_assignment(script, context_user_id).value_or("");
    // A missing id, one that does not parse and a plain 0 all end as 0 here, and so as nobody.
    // Otherwise the id is returned as the portal wrote it.
    if (text::parse<std::uint64_t>(id).value_or(0) == 0) return std::nullopt;
    return std::string(id);
}

}  // namespace kova::agenda
