#include "modules/sign_in.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "auth/bridge.hpp"
#include "auth/session_store.hpp"
#include "auth/sso_login.hpp"
#include "cache/keys.hpp"
#include "core/portal/context_script.hpp"
#include "modules/feeds/feed_settings.hpp"
#include "modules/feeds/subscription.hpp"
#include "modules/feeds/user_feed.hpp"
#include "modules/hub/results.hpp"
#include "modules/moodle/sign_on.hpp"
#include "modules/portal_requests.hpp"
#include "platform/log.hpp"
#include "state/app_state.hpp"

namespace kova {
namespace {

constexpr log::Target logger{"kova::routes::auth"};

constexpr auto hand_off_lifetime = 60s;

bool read_identifiers(const AppState& app, UserSession& session) {
    const std::string script = Portal(app, session).context_script().value_or("");
    const auto user_id = assigned_value(script, context_user_id);
    const auto group_id = assigned_value(script, context_group_id);
    if (!user_id || !group_id) return false;

    logger.info(fmt::format("User ID: {}, Group ID: {}", *user_id, *group_id));
    session.user_id = *user_id;
    session.group_id = *group_id;
    return true;
}

void visit_other_services(const AppState& app, const Credentials& credentials, UserSession& session) {
    side_by_side({
        [&] { session.ical_url = feeds::discover_ical_location(app, credentials.username); },
        [&] { session.moodle_token = moodle::moodle_sso_login(app, credentials).value_or(""); },
        [&] { hub::hub_ues(app, credentials, session.user_id); },
    });
    if (session.ical_url.empty()) session.ical_url = feeds::stored_feed_url(app, session.user_id).value_or("");
}

std::optional<std::string> store_new_session(const AppState& app, UserSession& session) {
    std::string id = crypto::random_uuid();
    session.csrf_token = crypto::random_base64_token();
    session.created_at = std::max<std::int64_t>(app.clock.unix_seconds(), 0);
    if (!try_create_session(app, id, session)) return std::nullopt;
    feeds::refresh_feed_credentials(app, session);
    return id;
}

}  // namespace

std::expected<std::string, SignInFailure> sign_in(const AppState& app, std::shared_ptr<const Credentials> credentials,
                                                  const std::function<void(SignInStep)>& on_step) {
    on_step(SignInStep::sign_on);
    auto auth = sso_login(app, *credentials);
    if (!auth) {
        logger.error("Auth failed: " + auth.error().message());
        return std::unexpected(SignInFailure::sign_on);
    }
    UserSession session{.auth = std::move(*auth), .username = credentials->username};

    on_step(SignInStep::profile);
    if (!read_identifiers(app, session)) return std::unexpected(SignInFailure::profile);

    on_step(SignInStep::agenda);
    if (const auto opened = open_agenda_bridge(app, session); !opened) {
        logger.warn("Failed to init ASP bridge: " + opened.error().message());
    }

    on_step(SignInStep::services);
    visit_other_services(app, *credentials, session);
    credentials.reset();

    on_step(SignInStep::storing);
    auto id = store_new_session(app, session);
    if (!id) return std::unexpected(SignInFailure::storing);
    return std::move(*id);
}

std::optional<std::string> offer_hand_off(const AppState& app, const std::string& session_id) {
    std::string token = crypto::random_uuid();
    if (!app.cache.try_set(keys::hand_off(token), json::write(session_id), hand_off_lifetime)) return std::nullopt;
    return token;
}

StoreResult<std::optional<std::string>> redeem_hand_off(const AppState& app, std::string_view token) {
    const std::string key = keys::hand_off(token);
    const auto session_id = app.cache.try_get_json<std::string>(key);
    if (!session_id) return std::unexpected(session_id.error());
    // Several callers may have read it, but only one of them deletes it.
    if (!app.cache.del(key) || !*session_id) return std::nullopt;
    return **session_id;
}

void sign_out(const AppState& app, std::string_view session_id) {
    if (const auto session = load_session(app, session_id)) app.cache.del(keys::grades_report(session->user_id));
    delete_session(app, session_id);
}

}  // namespace kova
