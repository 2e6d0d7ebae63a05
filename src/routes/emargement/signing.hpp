#pragma once

#include "modules/signature/signing.hpp"
#include "routes/handler.hpp"

namespace kova::routes {

/// What the student is told when a week cannot be signed; the download and the preview say the same.
[[nodiscard]] Response sign_error_answer(signature::SignError error);

/// `/api/emargement/{key}/signature`: the pictures of a week's first three slots, those its signed sheet will carry.
[[nodiscard]] Response emargement_signature_preview(const AppState& app, Request& request);

}  // namespace kova::routes
