#pragma once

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

}  // namespace kova::feeds
