/*
 * Manages which calendar address a student's feed comes from. An address given by the student is
 * checked and fetched once before anything is stored. The choice lives in two places, the stored
 * feed address and the session, and the cached events depend on it, so set_feed and forget_feed
 * change all three.
 */
#include "modules/feeds/feed_settings.hpp"

#include <utility>

#include <fmt/core.h>

#include "auth/session_store.hpp"
#include "cache/keys.hpp"
#include "core/hub/answers.hpp"
#include "core/ical/addresses.hpp"
#include "core/ical/reader.hpp"
#include "modules/feeds/user_feed.hpp"
#include "platform/text.hpp"

namespace kova::feeds {
namespace {

constexpr std::string_view locator_path = "/veldtools/export-ics/ws-getICSlocation.php";

std::string advice_after(const IcalFetchError& error) {
    switch (error.kind) {
        case IcalFetchError::Kind::http: return "L'école a refusé cette adresse. Récupère-la à nouveau depuis VELD.";
        case IcalFetchError::Kind::too_large: return "Cette adresse renvoie bien trop de données pour un agenda.";
        default: return "Cette adresse ne répond pas. Vérifie qu'elle est complète.";
    }
}

/// The calendar at `address`. The server fetches on a student's word, so it only ever goes to the school.
std::expected<std::string, std::string> try_address(const AppState& app, const std::string& address) {
    // Both checks on the address must stay ahead of fetch_feed_text, since after it the request
    // has already gone out.
    if (!ical::is_public_https_url(address)) {
        return std::unexpected("Cette adresse ne convient pas : il faut un lien https complet.");
    }
    const std::string domain = ical::url_parent_domain(app.school.portal_origin);
    if (!ical::host_in_domain(address, domain)) {
        return std::unexpected(
            fmt::format("KOVA ne va chercher un agenda que sur {}. Reprends le lien depuis VELD.", domain));
    }
    auto calendar = fetch_feed_text(app, address);
    if (!calendar) return std::unexpected(advice_after(calendar.error()));
    if (!ical::looks_like_ics(*calendar)) {
        return std::unexpected("Cette adresse répond, mais pas avec un agenda. C'est en général un lien tronqué.");
    }
    return std::move(*calendar);
}

// Also drops the events read from the former address; left in the cache, they would go on being
// shown under the new one. An empty address means no feed.
void switch_session_to(const AppState& app, const SignedInUser& user, std::string_view address) {
    update_session(app, user.session_id, [&](UserSession& session) { session.ical_url = address; });
    app.cache.del(keys::feed_events(user.session->user_id));
}

}  // namespace

std::string discover_ical_location(const AppState& app, std::string_view username) {
    const auto reply = app.http.send(http::form_post(app.school.hub_origin + std::string(locator_path),
                                                     {{"login", app.school.login_email(username)}},
                                                     {{"Origin", app.school.portal_origin}}));
    // Only a failed exchange is caught here; the HTTP status is not looked at, and the body goes
    // to the parser as it came.
    return reply ? hub::parse_hub_calendar_answer(reply->body) : std::string();
}

std::expected<std::size_t, std::string> set_feed(const AppState& app, const SignedInUser& user,
                                                 std::string_view address) {
    // Trimmed once, so that the address tried, the one stored and the one in the session are the
    // same text.
    const std::string trimmed(text::trim(address));
    const auto calendar = try_address(app, trimmed);
    if (!calendar) return std::unexpected(calendar.error());

    store_feed_url(app, user.session->user_id, trimmed);
    switch_session_to(app, user, trimmed);
    return ical::count_ics_events(*calendar);
}

// Clearing the session matters as much as deleting the key: subscription_token stores the
// session's address again whenever it finds none stored.
void forget_feed(const AppState& app, const SignedInUser& user) {
    app.cache.del(keys::feed_url(user.session->user_id));
    switch_session_to(app, user, "");
}

}  // namespace kova::feeds
