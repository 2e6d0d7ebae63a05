#pragma once

#include <memory>

#include "auth/credentials.hpp"
#include "auth/sign_in_error.hpp"
#include "records/session.hpp"

namespace kova {

struct AppState;

/// Signs in to the portal through the identity provider and the CAS, and gives the portal's cookies. The password is
/// posted once; a CAS that asks for it again, or a walk that never gets back to the portal, is an `auth` error.
[[nodiscard]] SignInResult<std::shared_ptr<const AuthSessionInner>> sso_login(const AppState& app,
                                                                              const Credentials& credentials);

}  // namespace kova
