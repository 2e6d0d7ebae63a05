#include "auth/portal_health.hpp"

#include "auth/session_store.hpp"
#include "platform/log.hpp"

namespace kova {
namespace {

constexpr log::Target logger{"kova::auth::veld_health"};

}  // namespace

void check_portal_session(const AppState& app, const SignedInUser& user, const ServiceError& error) {
    if (!error.is_session_lost()) {
        logger.warn("VELD unreachable: " + error.message());
        return;
    }
    if (!user.session_id.empty()) delete_session(app, user.session_id);
    logger.info("VELD session lost — KOVA session dropped, asking for a new login");
}

}  // namespace kova
