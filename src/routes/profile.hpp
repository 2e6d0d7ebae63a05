#pragma once

#include "routes/handler.hpp"

/// The student's own record: its page, and the profile that the page shows.
namespace kova::routes {

/// GET /profil
[[nodiscard]] Response profile_page(const AppState& app, Request& request);
/// GET /api/profile: 200 with the profile, or 202 while it is being read.
[[nodiscard]] Response get_profile(const AppState& app, Request& request);
/// POST /api/profile/refresh
[[nodiscard]] Response refresh_profile(const AppState& app, Request& request);

}  // namespace kova::routes
