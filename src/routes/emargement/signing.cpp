#include "routes/emargement/signing.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/emargement/weeks.hpp"
#include "modules/emargement/student_sheet.hpp"
#include "modules/emargement/week_sheet.hpp"
#include "platform/crypto.hpp"
#include "routes/portal_failure.hpp"
#include "routes/signature.hpp"

namespace kova::routes {
namespace {

using signature::SignError;

// Enough to see what the sheet will look like, and little enough to draw while the student waits.
constexpr std::size_t preview_lines = 3;

struct PreviewImage {
    std::uint32_t height = 0;
    std::string src;
    std::uint32_t width = 0;
};
KOVA_SORTED_RECORD(PreviewImage, height, src, width);

struct PreviewAnswer {
    std::uint64_t gestures = 0;
    std::vector<PreviewImage> images;
    std::uint64_t lines = 0;
};
KOVA_SORTED_RECORD(PreviewAnswer, gestures, images, lines);

PreviewImage preview_image(const emargement::SignatureImage& image) {
    return {
        .height = image.height, .src = "data:image/png;base64," + crypto::to_base64(image.png), .width = image.width};
}

}  // namespace

Response sign_error_answer(SignError error) {
    switch (error) {
        case SignError::not_allowed: return Status::not_found;
        case SignError::store_unavailable: return store_outage_answer(signatures_unavailable_text);
        case SignError::no_capture:
            return text_answer(Status::conflict,
                               "Aucune signature enregistrée : enregistre ton tracé avant de demander une feuille "
                               "signée.");
        case SignError::expired:
            return text_answer(Status::conflict,
                               "Ton tracé de signature a expiré. Enregistre-le à nouveau pour signer.");
        case SignError::unreproducible:
            return text_answer(Status::unprocessable_entity,
                               "Le geste enregistré n'a pas pu être reproduit. Réenregistre ta signature.");
        case SignError::nothing_to_sign: return text_answer(Status::conflict, "Aucun créneau à signer cette semaine.");
        case SignError::drawing_failed: break;
    }
    return text_answer(Status::internal_server_error, "Signature impossible à générer.");
}

Response emargement_signature_preview(const AppState& app, Request& request) {
    auto user = session_from_request(app, request);
    if (!user || !signature::is_signature_user(app, user->session->user_id)) return Status::not_found;
    const auto week = emargement::week_of(request.parameter("key"));
    if (!week) return text_answer(Status::bad_request, "semaine invalide");
    // The sheet only names the course units; the pictures do not depend on it.
    const auto sheet = emargement::student_sheet(app, *user->session);
    const auto rows = emargement::week_sheet_rows(app, *user, week->key, sheet ? &*sheet : nullptr);
    if (!rows) return portal_failure(app, *user, rows.error());

    const auto lines = rows->slots.size();
    const auto signed_week =
        signature::sign_week(app, user->session->user_id, week->key, std::min(lines, preview_lines));
    if (!signed_week) return sign_error_answer(signed_week.error());
    PreviewAnswer answer{.gestures = signed_week->gestures, .lines = lines};
    std::ranges::transform(signed_week->images, std::back_inserter(answer.images), preview_image);
    return std::move(json_answer(answer)).with_header("cache-control", "no-store, must-revalidate");
}

}  // namespace kova::routes
