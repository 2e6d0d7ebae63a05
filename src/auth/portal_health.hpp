#pragma once

#include "auth/signed_in_user.hpp"

namespace kova {

struct AppState;

/// Takes note of a read of the portal that failed for good. A lost portal session ends the user's own.
void check_portal_session(const AppState& app, const SignedInUser& user, const ServiceError& error);

}  // namespace kova
