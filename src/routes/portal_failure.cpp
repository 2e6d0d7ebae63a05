#include "routes/portal_failure.hpp"

#include "auth/session_store.hpp"
#include "platform/log.hpp"
#include "routes/answers.hpp"
#include "state/app_state.hpp"

namespace kova::routes {
namespace {

constexpr log::Target logger{"kova::auth::veld_health"};

}  // namespace

Response portal_failure(const AppState& app, const SignedInUser& user, const ServiceError& error) {
    if (!error.is_session_lost()) {
        logger.warn("VELD unreachable: " + error.message());
        return text_answer(Status::bad_gateway, "VELD est momentanément injoignable, réessaie dans un instant.");
    }
    if (!user.session_id.empty()) delete_session(app, user.session_id);
    logger.info("VELD session lost — KOVA session dropped, asking for a new login");
    return text_answer(Status::unauthorized, "Session VELD expirée, reconnecte-toi.")
        .with_cookie(clear_session_cookie(!app.local));
}

}  // namespace kova::routes
