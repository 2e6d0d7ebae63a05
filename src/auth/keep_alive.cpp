#include "auth/keep_alive.hpp"

#include <algorithm>

#include "auth/bridge.hpp"
#include "auth/session_store.hpp"
#include "cache/keys.hpp"
#include "platform/log.hpp"
#include "state/app_state.hpp"

namespace kova {
namespace {

constexpr log::Target logger{"kova::routes::ping"};

constexpr auto bridge_touch_interval = 15min;

}  // namespace

std::optional<std::chrono::seconds> refresh_session_lifetime(const AppState& app, const SignedInUser& user) {
    const auto lifetime = remaining_session_ttl(app, *user.session);
    if (lifetime == 0s) return std::nullopt;

    // Without a plausible creation time a session would count as new at every ping, and never grow old.
    const std::uint64_t now = std::max<std::int64_t>(app.clock.unix_seconds(), 0);
    const auto mend_creation_time = [now](UserSession& stored) {
        if (stored.created_at == 0 || stored.created_at > now) stored.created_at = now;
    };
    update_session(app, user.session_id, mend_creation_time, SessionLifetime::renew);
    return lifetime;
}

void touch_bridge(const AppState& app, const std::string& session_id) {
    if (!app.cache.set_nx_ex(keys::bridge_touch(session_id), bridge_touch_interval)) return;
    SignedInUser user{session_id, load_session(app, session_id)};
    if (!user.session) return;

    if (const auto revived = ensure_bridge(app, user, Revival::keep_alive); !revived) {
        logger.debug("ping: VELD n'a pas voulu refaire le pont", {{"error", revived.error().message()}});
    }
}

}  // namespace kova
