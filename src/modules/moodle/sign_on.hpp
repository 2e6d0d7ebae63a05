#pragma once

#include <optional>
#include <string>

#include "auth/credentials.hpp"

namespace kova {
struct AppState;
}

namespace kova::moodle {

/// Signs in to Moodle as its mobile app does, through the school's single sign-on, and gives the web-service token.
[[nodiscard]] std::optional<std::string> moodle_sso_login(const AppState& app, const Credentials& credentials);

}  // namespace kova::moodle
