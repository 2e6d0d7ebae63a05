#pragma once

#include <memory>

#include "auth/credentials.hpp"
#include "auth/sign_in_error.hpp"
#include "records/session.hpp"

namespace kova {

struct AppState;

/// Signs in to the portal through the identity provider and the CAS, and gives the portal's cookies. Pages are judged
/// by their forms alone, so a wrong password may well succeed, with cookies that the portal takes for nobody's.
[[nodiscard]] SignInResult<std::shared_ptr<const AuthSessionInner>> sso_login(const AppState& app,
                                                                              const Credentials& credentials);

}  // namespace kova
