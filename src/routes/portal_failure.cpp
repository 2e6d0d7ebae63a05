#include "routes/portal_failure.hpp"

#include "auth/portal_health.hpp"
#include "auth/session_store.hpp"
#include "routes/answers.hpp"
#include "state/app_state.hpp"

namespace kova::routes {

Response portal_failure(const AppState& app, const SignedInUser& user, const ServiceError& error) {
    check_portal_session(app, user, error);
    if (!error.is_session_lost()) {
        return text_answer(Status::bad_gateway, "VELD est momentanément injoignable, réessaie dans un instant.");
    }
    return text_answer(Status::unauthorized, "Session VELD expirée, reconnecte-toi.")
        .with_cookie(clear_session_cookie(!app.local));
}

}  // namespace kova::routes
