#include "modules/signature/signing.hpp"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/signature/capture.hpp"
#include "modules/signature/stored_captures.hpp"
#include "platform/log.hpp"

namespace kova::signature {
namespace {

constexpr log::Target logger{"kova::routes::emargement::signing"};

}  // namespace

bool is_signature_user(const AppState& app, std::string_view user_id) {
    return std::ranges::any_of(app.config.signature_users,
                               [&](const std::string& entry) { return entry == "*" || entry == user_id; });
}

std::expected<SignedWeek, SignError> sign_week(const AppState& app, std::string_view user_id, std::string_view week_key,
                                               std::size_t lines) {
    if (!is_signature_user(app, user_id)) return std::unexpected(SignError::not_allowed);
    if (lines == 0) return std::unexpected(SignError::nothing_to_sign);

    // A locked book holds nothing that signing could use, and has dropped nothing.
    const CaptureBook book = read_stored_captures(app, user_id);
    if (book.store_failed) return std::unexpected(SignError::store_unavailable);
    if (book.captures.empty()) return std::unexpected(book.expired > 0 ? SignError::expired : SignError::no_capture);
    std::vector<SignatureCapture> captures;
    captures.reserve(book.captures.size());
    for (const StoredCapture& stored : book.captures) captures.push_back(stored.capture);

    try {
        auto week = draw_signatures(captures, user_id, week_key, lines);
        if (!week) {
            logger.info("emargement: the recorded gesture cannot be signed with",
                        {{"error", gesture_error_message(week.error())}});
            return std::unexpected(SignError::unreproducible);
        }
        return std::move(*week);
    } catch (const std::exception& failure) {
        logger.error("emargement: drawing the signatures panicked", {{"error", failure.what()}});
        return std::unexpected(SignError::drawing_failed);
    }
}

}  // namespace kova::signature
