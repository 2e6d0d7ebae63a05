/*
 * Lets a token stand in for a signed-in session when a calendar subscription is read. Two entries
 * work together: one leads from the user to their current token, the other from the token to the
 * few session fields needed to act for them. Both are written for seven days and prolonged
 * together. A separate mark, which lapses by itself, says that a subscription is dead.
 */
#include "modules/feeds/subscription.hpp"

#include <memory>
#include <utility>

#include "cache/keys.hpp"
#include "modules/feeds/user_feed.hpp"
#include "platform/crypto.hpp"
#include "platform/json/value.hpp"

namespace kova::feeds {
namespace {

constexpr std::chrono::days subscription_lifetime{7};
constexpr auto dead_lifetime = 6h;

// subscription_session reads these fields back by name from the raw JSON, so a renamed field must
// be renamed there too.
struct SubscriptionRecord {
    std::string asp_token;
    std::shared_ptr<const AuthSessionInner> auth;
    std::string group_id;
    std::string user_id;
};
KOVA_RECORD(SubscriptionRecord, asp_token, auth, group_id, user_id);

SubscriptionRecord record_of(const UserSession& session) {
    return {session.asp_token, session.auth, session.group_id, session.user_id};
}

// The token may outlive its record, so having one does not prove that the subscription still
// works.
std::shared_ptr<const std::string> current_token(const AppState& app, std::string_view user_id) {
    return app.cache.get_json<std::string>(keys::subscription_token(user_id));
}

}  // namespace

std::string subscription_token(const AppState& app, const UserSession& session) {
    // An address found at sign-in is only in the session, and without it the export would round every time to the hour.
    if (!session.ical_url.empty() && !stored_feed_url(app, session.user_id)) {
        store_feed_url(app, session.user_id, session.ical_url);
    }
    const auto current = current_token(app, session.user_id);
    // Reusing the token keeps addresses already handed out working; a new one is made only when
    // either entry is gone.
    if (current && app.cache.exists(keys::subscription(*current))) return *current;

    std::string token = crypto::random_uuid();
    // The record goes in first, so that a token found through the user already leads to something.
    app.cache.set_json(keys::subscription(token), record_of(session), subscription_lifetime);
    app.cache.set_json(keys::subscription_token(session.user_id), token, subscription_lifetime);
    return token;
}

void revoke_subscription(const AppState& app, std::string_view user_id) {
    // The user's entry is the only way from here to the record, so it must be read before it is
    // deleted.
    if (const auto token = current_token(app, user_id)) app.cache.del(keys::subscription(*token));
    app.cache.del(keys::subscription_token(user_id));
}

void refresh_feed_credentials(const AppState& app, const UserSession& session) {
    const auto token = current_token(app, session.user_id);
    // Writes only over an existing record, so signing in again does not revive a subscription that
    // was revoked or has expired.
    if (!token || !app.cache.set_xx_ex(keys::subscription(*token), record_of(session), subscription_lifetime)) return;
    // The mark was set against the old credentials, and would otherwise outlast them by up to six
    // hours.
    app.cache.del(keys::dead_subscription(*token));
    app.cache.expire(keys::subscription_token(session.user_id), subscription_lifetime);
}

// Read loosely, to tell a damaged record from one that has expired.
std::expected<UserSession, SubscriptionError> subscription_session(const AppState& app, std::string_view token) {
    const auto record = app.cache.get_json<json::Value>(keys::subscription(token));
    if (!record) return std::unexpected(SubscriptionError::unknown_token);
    auto auth = json::from_value<AuthSessionInner>((*record)["auth"]);
    // Only `auth` is required; the other fields fall back to an empty string.
    if (!auth) return std::unexpected(SubscriptionError::bad_session);

    const auto member = [&](std::string_view name) { return std::string((*record)[name].as_string().value_or("")); };
    return UserSession{.auth = std::make_shared<const AuthSessionInner>(std::move(*auth)),
                       .asp_token = member("asp_token"),
                       .user_id = member("user_id"),
                       .group_id = member("group_id")};
}

// Keeps the remaining time, unlike refresh_feed_credentials: a record with two days left still has
// two. Extending it is left to prolong_subscription.
void save_subscription_session(const AppState& app, std::string_view token, const UserSession& session) {
    app.cache.set_xx_keep_ttl(keys::subscription(token), record_of(session));
}

void prolong_subscription(const AppState& app, std::string_view token, std::string_view user_id) {
    app.cache.expire(keys::subscription(token), subscription_lifetime);
    app.cache.expire(keys::subscription_token(user_id), subscription_lifetime);
}

void mark_subscription_dead(const AppState& app, std::string_view token) {
    // The value is never read; is_subscription_dead only tests that the key exists.
    app.cache.set_json(keys::dead_subscription(token), true, dead_lifetime);
}

bool is_subscription_dead(const AppState& app, std::string_view token) {
    return app.cache.exists(keys::dead_subscription(token));
}

}  // namespace kova::feeds
