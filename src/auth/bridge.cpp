/*
 * Renews the classic ASP side of a signed-in user's portal session. The walk fetches a hand-over
 * page with the session's cookies, posts the form found there, and takes new cookies and a token
 * from it. For a stored session, a lock in the cache lets one caller walk while others poll the
 * store for the new token; a caller whose wait fails walks itself. Sessions are shared as const
 * objects, so a renewal puts a new one in the user's place.
 */
#include "auth/bridge.hpp"

#include <utility>

#include <fmt/format.h>

#include "auth/portal_cookies.hpp"
#include "auth/session_store.hpp"
#include "auth/sso_forms.hpp"
#include "cache/keys.hpp"
#include "core/portal/lost_session.hpp"
#include "platform/crypto.hpp"
#include "platform/log.hpp"
#include "state/app_state.hpp"

namespace kova {
namespace {

constexpr log::Target logger{"kova::auth::bridge"};
constexpr log::Target walk_logger{"kova::modules::agenda"};

constexpr std::string_view hand_over_path =
    "/OpDotnet/commun/Login/aspxtoasp.aspx?url=/EPlug/Agenda/Agenda.asp&IdApplication=190&TypeAcces=Utilisateur";
constexpr auto request_timeout = 45s;

// Equals the walk's two requests at their limit of 45 seconds each, so a slow walk does not lose
// the lock between them. Waiters give up after half that time.
constexpr auto revival_lock_lifetime = 90s;
constexpr auto longest_wait_for_revival = 45s;
constexpr auto revival_poll_interval = 250ms;

PortalResult<http::Reply> exchange(const AppState& app, http::CookieJar& jar, http::Outgoing request) {
    // Both requests of a walk use the same jar, so cookies set by the first reply go out with the
    // second request.
    request.cookies = &jar;
    request.timeout = request_timeout;
    auto reply = app.http.send(std::move(request));
    if (!reply) return std::unexpected(ServiceError::http(std::move(reply.error().message)));
    return std::move(*reply);
}

std::unexpected<ServiceError> session_gone(std::string_view address) {
    walk_logger.warn(fmt::format("ASP bridge landed on {}: VELD session is gone", loggable_url(address)));
    return std::unexpected(ServiceError::session_lost());
}

PortalResult<SsoForm> fetch_hand_over_form(const AppState& app, http::CookieJar& jar) {
    const std::string address = app.school.portal_origin + std::string(hand_over_path);
    walk_logger.info(fmt::format("ASP bridge: GET {}", loggable_url(address)));
    const auto page = exchange(app, jar, {.url = address});
    if (!page) return std::unexpected(page.error());

    const std::string markup = page->text();
    walk_logger.debug(fmt::format("ASP bridge response: {} chars", markup.size()));
    // Checked before the form is looked for, so that an expired session is reported as lost and
    // not as a page without a form.
    if (portal_session_lost_or_op_error(markup, page->url.text())) return session_gone(page->url.text());
    auto form = parse_bridge_form(markup);
    if (!form) return std::unexpected(ServiceError::service("No form found in bridge page"));

    // A session that has expired is sent to the sign-on, whose form leads away from the portal.
    const auto action = page->url.resolve(form->action);
    const auto portal = Url::parse(address);
    if (!action || !portal || action->origin() != portal->origin()) return session_gone(page->url.text());
    form->action = action->text();
    return std::move(*form);
}

PortalResult<void> bridge_keep_alive(const AppState& app, SignedInUser& user, Revival reason) {
    if (reason == Revival::keep_alive) {
        logger.debug("keep-alive: re-initializing bridge");
    } else {
        logger.warn("classic ASP session expired, re-initializing bridge...");
    }
    // Works on a copy: when the walk fails, the user's session is left as it was.
    UserSession revived = *user.session;
    if (auto opened = open_agenda_bridge(app, revived); !opened) return opened;

    // The stored session may have changed during the walk, so only what the walk renewed is written to it.
    const auto take_bridge = [&](UserSession& stored) {
        stored.auth = revived.auth;
        stored.asp_token = revived.asp_token;
    };
    auto stored = user.session_id.empty() ? std::nullopt : update_session(app, user.session_id, take_bridge);
    // Without a session id, or when the update returns no session, the renewed copy serves this
    // user object alone.
    user.session = std::make_shared<const UserSession>(std::move(stored).value_or(std::move(revived)));
    return {};
}

/// The stored session once another caller has revived its bridge; null when that caller fails or takes too long.
std::shared_ptr<const UserSession> await_revival(const AppState& app, const SignedInUser& user, std::string_view key) {
    const SteadyTime start = app.clock.steady_now();
    while (true) {
        // In this order, a revival that ends between the two looks is not missed.
        const bool under_way = app.cache.exists(key);
        auto stored = load_session(app, user.session_id);
        // The caller's own token marks the old state. If it holds `A`, a stored `A` or an empty
        // token means keep waiting, and a stored `B` is the finished revival.
        if (stored && !stored->asp_token.empty() &&
            !crypto::secrets_equal(stored->asp_token, user.session->asp_token)) {
            return stored;
        }

        // A lock that is gone without a new token means that the other caller failed, so waiting
        // longer is pointless.
        if (!under_way || app.clock.elapsed_since(start) >= longest_wait_for_revival) return nullptr;
        if (!app.clock.sleep_for(revival_poll_interval)) return nullptr;
    }
}

}  // namespace

// `session` is written only after both requests have succeeded, so an error leaves it unchanged.
PortalResult<void> open_agenda_bridge(const AppState& app, UserSession& session) {
    http::CookieJar jar = portal_cookie_jar(app.school, session.auth->cookies);
    auto form = fetch_hand_over_form(app, jar);
    if (!form) return std::unexpected(std::move(form.error()));

    walk_logger.info(fmt::format("ASP bridge: POST {} ({} fields)", loggable_url(form->action), form->fields.size()));
    auto post = http::form_post(form->action, form->field_list());
    post.secret_body = true;
    if (auto reply = exchange(app, jar, std::move(post)); !reply) return std::unexpected(std::move(reply.error()));

    // If the jar yields no cookie map, the session keeps the cookies it had.
    auto cookies = portal_cookie_map(app.school, jar).value_or(session.auth->cookies);
    walk_logger.info(fmt::format("ASP bridge: session established, {} cookies", cookies.size()));
    session.auth = AuthSessionInner::make(std::move(cookies), session.auth->base_url);
    session.asp_token = std::move(form->fields["token"]);
    return {};
}

PortalResult<void> ensure_bridge(const AppState& app, SignedInUser& user, Revival reason) {
    if (user.session_id.empty()) return bridge_keep_alive(app, user, reason);

    const std::string key = keys::bridge_revival(user.session_id);
    // `lock` is in scope until the walk has returned, by which time the new token has been offered
    // to the store for the waiters to find.
    if (const auto lock = app.cache.try_hold(key, revival_lock_lifetime)) return bridge_keep_alive(app, user, reason);
    auto revived = await_revival(app, user, key);
    if (!revived) return bridge_keep_alive(app, user, reason);
    user.session = std::move(revived);
    return {};
}

}  // namespace kova
