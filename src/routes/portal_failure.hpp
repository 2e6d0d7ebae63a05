#pragma once

#include "auth/signed_in_user.hpp"
#include "platform/http/response.hpp"

namespace kova {
struct AppState;
}

namespace kova::routes {

/// The answer to a read of the portal that failed for good. A lost portal session ends the user's own, with 401; any
/// other failure asks them to try again, with 502.
[[nodiscard]] http::Response portal_failure(const AppState& app, const SignedInUser& user, const ServiceError& error);

}  // namespace kova::routes
