#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

/// A multipart body with a "title" part and a "file" part, which is a PDF, PNG, JPEG or WEBP.
Response upload_fiche(const AppState& app, Request& request);
Response list_fiches(const AppState& app, Request& request);
Response download_fiche(const AppState& app, Request& request);
/// For the sheet's uploader and the administrators.
Response delete_fiche(const AppState& app, Request& request);
Response flag_fiche(const AppState& app, Request& request);

}  // namespace kova::routes
