#pragma once

#include <chrono>
#include <optional>

#include "auth/signed_in_user.hpp"

// What keeps a session going while one of its pages is open.
namespace kova {

struct AppState;

/// Renews the session's lifetime and gives it. Empty, with nothing changed, once the session has its greatest age.
[[nodiscard]] std::optional<std::chrono::seconds> refresh_session_lifetime(const AppState& app,
                                                                           const SignedInUser& user);

/// Opens the bridge anew before the portal lets it lapse, at most once in a quarter of an hour. A failure ends nothing.
void touch_bridge(const AppState& app, const std::string& session_id);

}  // namespace kova
