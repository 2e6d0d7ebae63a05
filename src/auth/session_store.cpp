#include "auth/session_store.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "cache/keys.hpp"
#include "platform/http/request.hpp"
#include "platform/log.hpp"
#include "state/app_state.hpp"

namespace kova {
namespace {

constexpr log::Target logger{"kova"};

constexpr std::string_view cookie_name = "kova_session";

void mirror_to_file(const AppState& app, std::string_view id) {
    if (app.session_files) app.session_files->persist_session(id, [&] { return load_session(app, id); });
}

std::optional<UserSession> update_in_cache(const AppState& app, std::string_view id,
                                           const std::function<void(UserSession&)>& change, SessionLifetime lifetime) {
    const auto lock = app.cache.wait_to_hold(keys::session_lock(id));
    const auto stored = lock ? load_session(app, id) : nullptr;
    if (!stored) return std::nullopt;

    UserSession session = *stored;
    change(session);
    const auto renewal = lifetime == SessionLifetime::renew ? remaining_session_ttl(app, session) : 0s;
    const bool written = renewal > 0s ? app.cache.set_xx_ex(keys::session(id), session, renewal)
                                      : app.cache.set_xx_keep_ttl(keys::session(id), session);
    return written ? std::optional(std::move(session)) : std::nullopt;
}

}  // namespace

std::shared_ptr<const UserSession> load_session(const AppState& app, std::string_view id) {
    return app.cache.get_json<UserSession>(keys::session(id));
}

StoreResult<std::shared_ptr<const UserSession>> try_load_session(const AppState& app, std::string_view id) {
    return app.cache.try_get_json<UserSession>(keys::session(id));
}

std::chrono::seconds create_session(const AppState& app, std::string_view id, const UserSession& session) {
    const auto lifetime = std::max(remaining_session_ttl(app, session), 1s);
    app.cache.set_json(keys::session(id), session, lifetime);
    mirror_to_file(app, id);
    return lifetime;
}

std::optional<std::chrono::seconds> try_create_session(const AppState& app, std::string_view id,
                                                       const UserSession& session) {
    const auto lifetime = std::max(remaining_session_ttl(app, session), 1s);
    if (!app.cache.try_set(keys::session(id), json::write(session), lifetime)) return std::nullopt;
    mirror_to_file(app, id);
    return lifetime;
}

std::optional<UserSession> update_session(const AppState& app, std::string_view id,
                                          const std::function<void(UserSession&)>& change, SessionLifetime lifetime) {
    auto updated = update_in_cache(app, id, change, lifetime);
    if (updated) mirror_to_file(app, id);
    return updated;
}

void delete_session(const AppState& app, std::string_view id) {
    // In this order a seal either finds no session, or ends before the removal begins.
    app.cache.del(keys::session(id));
    if (app.session_files) app.session_files->remove_session_file(id);
}

std::chrono::seconds remaining_session_ttl(const AppState& app, const UserSession& session) {
    const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.unix_seconds(), 0));
    const bool dated = session.created_at != 0 && session.created_at <= now;
    const std::chrono::seconds age(dated ? now - session.created_at : 0);
    return std::clamp(app.config.session_max_age - age, 0s, app.config.session_ttl);
}

SessionStorage session_storage(const AppState& app) {
    return {.on_redis = app.backend == Backend::redis, .sealed_files = app.session_files != nullptr};
}

void restore_desktop_session(const AppState& app) {
    if (!app.session_files) return;
    app.session_files->remove_unfinished_seals();
    for (const auto& id : app.session_files->list_session_files()) {
        const auto session = app.session_files->read_session_file(id);
        if (session && remaining_session_ttl(app, *session) > 0s) {
            create_session(app, id, *session);
            logger.info("session restaurée");
            return;
        }
        if (!session && session.error() == SessionFileStore::ReadFailure::no_key) return;
        app.session_files->remove_session_file(id);
    }
}

std::optional<std::string> session_id_from_cookies(const http::Headers& headers) {
    return std::optional<std::string>(http::find_cookie(headers.get("cookie").value_or(""), cookie_name));
}

std::string session_cookie(std::string_view id, std::chrono::seconds max_age, bool secure) {
    return fmt::format("{}={}; Path=/; HttpOnly{}; SameSite=Lax; Max-Age={}", cookie_name, id, secure ? "; Secure" : "",
                       max_age.count());
}

std::string clear_session_cookie(bool secure) {
    return session_cookie("", 0s, secure);
}

}  // namespace kova
