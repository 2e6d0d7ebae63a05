#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "records/requests.hpp"
#include "state/app_state.hpp"

/// A browser without a session is signed in from the student's phone, which holds a portal session of its own: the
/// page shows a code, the phone makes a session with it, and the page's next poll takes that session over. Any thread
/// may call.
namespace kova::pairing {

/// 36 characters, each "-" or a hexadecimal digit.

/// A new code, pending for five minutes.
[[nodiscard]] std::string open_pairing(const AppState& app);
/// What the page's QR code holds.
[[nodiscard]] std::string qr_payload(std::string_view token);

struct PollAnswer {
    bool ready = false;
    bool expired = false;
    /// When ready: the session to hand over, and how long it may live.
    std::string session_id;
    std::chrono::seconds max_age{0};
};

/// Hands a paired session over to one poll alone. The token must be valid.
[[nodiscard]] PollAnswer poll_pairing(const AppState& app, std::string_view token);

enum class PhoneRefusal : std::uint8_t {
    /// The code is unknown, spent, or being used by another phone.
    expired,
    bad_cookie,
    /// The portal does not know the phone's session.
    invalid_session,
    /// The session or the code could not be stored.
    store_failed,
};

/// Makes a session for the phone's portal session, `veld_cookie`, and points the code at it. One phone alone pairs
/// with a code. The token must be valid.
[[nodiscard]] std::expected<void, PhoneRefusal> pair_phone(const AppState& app, const MobilePairForm& form,
                                                           std::string_view veld_cookie);

}  // namespace kova::pairing
