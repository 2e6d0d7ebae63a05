#include "modules/phone_pairing.hpp"

#include <algorithm>

#include "auth/bridge.hpp"
#include "auth/portal_cookies.hpp"
#include "auth/session_store.hpp"
#include "cache/keys.hpp"
#include "core/portal/context_script.hpp"
#include "modules/feeds/feed_settings.hpp"
#include "modules/feeds/subscription.hpp"
#include "modules/feeds/user_feed.hpp"
#include "modules/portal_requests.hpp"
#include "platform/crypto.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace kova::pairing {
namespace {

using namespace std::chrono_literals;

constexpr log::Target logger{"kova::routes::api"};

constexpr Cache::Lifetime pending_lifetime = 300s;
constexpr Cache::Lifetime paired_lifetime = 120s;
constexpr std::string_view pending = "pending";
constexpr std::string_view qr_prefix = "KOVAPAIR:";

/// The portal's number for the phone's user: a decimal above 0, kept as the portal writes it.
std::optional<std::string> portal_user_id(std::string_view script) {
    const auto value = context_assignment(script, context_user_id);
    if (!value) return std::nullopt;
    if (text::parse<std::uint64_t>(*value).value_or(0) == 0) return std::nullopt;
    return std::string(*value);
}

UserSession phone_session(const AppState& app, const MobilePairForm& form, std::string_view veld_cookie,
                          std::string_view script, std::string user_id) {
    UserSession session{.auth = AuthSessionInner::make(parse_cookie_header(veld_cookie), app.school.portal_origin),
                        .user_id = std::move(user_id),
                        .group_id = std::string(context_assignment(script, context_group_id).value_or("")),
                        .username = form.username,
                        .moodle_token = form.moodle_token,
                        .csrf_token = crypto::random_base64_token(),
                        .created_at = static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.unix_seconds(), 0))};
    if (const auto opened = open_agenda_bridge(app, session); !opened) {
        logger.warn("pairing: bridge failed: " + opened.error().message());
    }
    if (!form.username.empty()) session.ical_url = feeds::discover_ical_location(app, form.username);
    if (session.ical_url.empty()) session.ical_url = feeds::stored_feed_url(app, session.user_id).value_or("");
    return session;
}

}  // namespace

std::string open_pairing(const AppState& app) {
    std::string token = crypto::random_uuid();
    app.cache.set_json(keys::pairing(token), pending, pending_lifetime);
    return token;
}

std::string qr_payload(std::string_view token) {
    return std::string(qr_prefix).append(token);
}

PollAnswer poll_pairing(const AppState& app, std::string_view token) {
    const std::string key = keys::pairing(token);
    const auto record = app.cache.get_json<std::string>(key);
    if (!record) return {.expired = true};
    if (*record == pending) return {};
    // Of two polls that read the session id, one alone takes it.
    if (!app.cache.set_nx_ex(keys::pairing_poll(token), paired_lifetime)) return {.expired = true};
    app.cache.del(key);
    const auto session = load_session(app, *record);
    if (!session) return {.expired = true};
    return {.ready = true, .session_id = *record, .max_age = remaining_session_ttl(app, *session)};
}

std::expected<void, PhoneRefusal> pair_phone(const AppState& app, const MobilePairForm& form,
                                             std::string_view veld_cookie) {
    const std::string key = keys::pairing(form.token);
    const auto record = app.cache.get_json<std::string>(key);
    if (!record || *record != pending) return std::unexpected(PhoneRefusal::expired);
    if (veld_cookie.empty()) return std::unexpected(PhoneRefusal::bad_cookie);

    const std::string script = Portal(app, std::string(veld_cookie)).context_script().value_or("");
    auto user_id = portal_user_id(script);
    if (!user_id) return std::unexpected(PhoneRefusal::invalid_session);
    // Of two phones that the portal knows, one alone pairs.
    const std::string claim = keys::pairing_phone(form.token);
    if (!app.cache.set_nx_ex(claim, pending_lifetime)) return std::unexpected(PhoneRefusal::expired);

    const UserSession session = phone_session(app, form, veld_cookie, script, std::move(*user_id));
    const std::string id = crypto::random_uuid();
    if (!try_create_session(app, id, session)) {
        app.cache.del(claim);
        return std::unexpected(PhoneRefusal::store_failed);
    }
    // The calendar feed moves to the new portal session before the browser can take it over.
    feeds::refresh_feed_credentials(app, session);
    if (!app.cache.try_set(key, json::write(id), paired_lifetime)) {
        delete_session(app, id);
        app.cache.del(claim);
        return std::unexpected(PhoneRefusal::store_failed);
    }
    return {};
}

}  // namespace kova::pairing
