#pragma once

#include <optional>
#include <string>

#include "auth/sso_browser.hpp"
#include "state/school.hpp"

namespace kova::hub {

/// Takes `browser` through the single sign-on to the hub, and gives the bearer token of the hub's API.
[[nodiscard]] std::optional<std::string> hub_sign_in(SsoBrowser& browser, const School& school,
                                                     const Credentials& credentials);

}  // namespace kova::hub
