#pragma once

#include "routes/handler.hpp"

/// The school directory: its page, its search and its photos, and the same for the phone app.
namespace kova::routes {

/// GET /annuaire
[[nodiscard]] Response annuaire_page(const AppState& app, Request& request);
/// GET /api/annuaire/search?dir=&q=
[[nodiscard]] Response annuaire_search(const AppState& app, Request& request);
/// GET /api/annuaire/photo/{id_objet}
[[nodiscard]] Response annuaire_photo(const AppState& app, Request& request);

/// GET /api/mobile/annuaire?dir=, with the phone's portal cookies in X-Veld-Cookie.
[[nodiscard]] Response mobile_annuaire(const AppState& app, Request& request);
/// GET /api/mobile/annuaire/photo/{id_objet}, likewise.
[[nodiscard]] Response mobile_annuaire_photo(const AppState& app, Request& request);

}  // namespace kova::routes
