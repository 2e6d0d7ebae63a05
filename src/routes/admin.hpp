#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

/// For administrators: the page that manages the associations. Anybody else is sent to the sign-in page.
Response admin_page(const AppState& app, Request& request);
/// Replaces the catalogue read from the portal with the one in the body, for an administrator or a program that
/// holds the outbox token.
Response admin_seed_catalog(const AppState& app, Request& request);

}  // namespace kova::routes
