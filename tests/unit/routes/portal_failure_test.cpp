/*
 * Checks that `portal_failure` turns a passing fault into a 502 that leaves the user's session
 * alone, and a lost portal session into a 401 that deletes it from the store and clears its
 * cookie.
 */
#include "routes/portal_failure.hpp"

#include <gtest/gtest.h>

#include "auth/session_store.hpp"
#include "support/test_app.hpp"

namespace kova::routes {
namespace {

TEST(PortalFailure, OnlyALostPortalSessionEndsTheUsersOwn) {
    const TestApp test;
    create_session(test.app, "id", {});
    const SignedInUser user{"id", load_session(test.app, "id")};

    for (const ServiceError& error : {ServiceError::http("down"), ServiceError::service("odd")}) {
        const auto retry = portal_failure(test.app, user, error);
        EXPECT_EQ(retry.status, http::Status::bad_gateway);
        EXPECT_EQ(retry.body, "VELD est momentanément injoignable, réessaie dans un instant.");
        EXPECT_FALSE(retry.headers.contains("Set-Cookie"));
    }
    EXPECT_NE(load_session(test.app, "id"), nullptr);

    // This comes last because it removes the stored session, which the check above still needs.
    // `Max-Age=0` makes the browser drop its cookie.
    const auto lost = portal_failure(test.app, user, ServiceError::session_lost());
    EXPECT_EQ(lost.status, http::Status::unauthorized);
    EXPECT_EQ(lost.body, "Session VELD expirée, reconnecte-toi.");
    EXPECT_EQ(lost.headers.get("Set-Cookie"), "kova_session=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0");
    EXPECT_EQ(load_session(test.app, "id"), nullptr);
}

}  // namespace
}  // namespace kova::routes
