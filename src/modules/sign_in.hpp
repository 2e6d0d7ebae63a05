#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "auth/credentials.hpp"
#include "cache/store.hpp"

namespace kova {

struct AppState;

enum class SignInStep : std::uint8_t { sign_on, profile, agenda, services, storing };
enum class SignInFailure : std::uint8_t { sign_on, profile, storing };

/// Signs a student in to the portal, then to the school's other services, and gives the id of their new session. Once
/// the portal has said who they are nothing fails any more: what could not be had stays empty in the session.
/// `on_step` hears of each step as it begins.
[[nodiscard]] std::expected<std::string, SignInFailure> sign_in(const AppState& app,
                                                                std::shared_ptr<const Credentials> credentials,
                                                                const std::function<void(SignInStep)>& on_step);

/// A token that stands for `session_id` once, within a minute. The answer that signs in is streamed, so its head is
/// long gone when there is a cookie to set; the page fetches that with this token. Empty when the store failed.
[[nodiscard]] std::optional<std::string> offer_hand_off(const AppState& app, const std::string& session_id);
/// The session id, for the first caller only.
[[nodiscard]] StoreResult<std::optional<std::string>> redeem_hand_off(const AppState& app, std::string_view token);

/// Ends the session and forgets the student's grades.
void sign_out(const AppState& app, std::string_view session_id);

}  // namespace kova
