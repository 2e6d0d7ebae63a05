#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "records/session.hpp"
#include "state/app_state.hpp"

/// A calendar program has no cookie. It shows a token instead, under which a copy of the student's portal session is
/// kept for as long as the program keeps asking.
namespace kova::feeds {

/// The student's token, made on first use.
[[nodiscard]] std::string subscription_token(const AppState& app, const UserSession& session);
void revoke_subscription(const AppState& app, std::string_view user_id);

/// Gives the student's subscription, if there is one, the portal session of a new sign-in.
void refresh_feed_credentials(const AppState& app, const UserSession& session);

enum class SubscriptionError : std::uint8_t { unknown_token, bad_session };

/// A session that has nothing but the student's ids and access to the portal.
[[nodiscard]] std::expected<UserSession, SubscriptionError> subscription_session(const AppState& app,
                                                                                 std::string_view token);
/// Keeps `session` for the next download, unless the token has been revoked meanwhile.
void save_subscription_session(const AppState& app, std::string_view token, const UserSession& session);
void prolong_subscription(const AppState& app, std::string_view token, std::string_view user_id);

/// A subscription whose portal session is lost leaves the portal alone for some hours, or until the next sign-in.
void mark_subscription_dead(const AppState& app, std::string_view token);
[[nodiscard]] bool is_subscription_dead(const AppState& app, std::string_view token);

}  // namespace kova::feeds
