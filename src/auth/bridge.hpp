#pragma once

#include <cstdint>
#include <string>

#include "auth/portal_result.hpp"
#include "auth/signed_in_user.hpp"

/// The portal's classic ASP pages, the agenda among them, keep a session of their own. It is opened from the ASP.NET
/// side through a hand-over, the bridge, and may lapse while that side lives on. Any thread may call.
namespace kova {

struct AppState;

/// Walks the hand-over and gives `session` the new token and cookies. On failure it is left as it was.
[[nodiscard]] PortalResult<void> open_agenda_bridge(const AppState& app, UserSession& session);

enum class Revival : std::uint8_t { after_lapse, keep_alive };

/// Opens the bridge anew, and puts the result in the stored session and in `user`. Callers that come together for one
/// stored session share one walk.
[[nodiscard]] PortalResult<void> ensure_bridge(const AppState& app, SignedInUser& user, Revival reason);

/// The result of `read`, which takes a `const UserSession&` and gives a `PortalResult`. When it finds the session lost,
/// the bridge is revived, which updates `user`, and it runs once more.
template <class Read>
[[nodiscard]] auto with_bridge(const AppState& app, SignedInUser& user, const Read& read) {
    auto result = read(*user.session);
    if (result || !result.error().is_session_lost()) return result;
    if (auto revived = ensure_bridge(app, user, Revival::after_lapse); !revived) {
        return decltype(result)(std::unexpect, std::move(revived.error()));
    }
    return read(*user.session);
}

}  // namespace kova
