/*
 * Turns the cause held by a fill error into one line of text, checking the causes that carry data
 * first so that their details are printed.
 */
#include "core/emargement/fill_error.hpp"

#include <fmt/core.h>

namespace kova::emargement {

std::string SheetFillError::message() const {
    if (const auto* missing = std::get_if<MissingCell>(&cause))
        return fmt::format("MissingCell({})", missing->reference);
    if (const auto* count = std::get_if<SignatureCount>(&cause)) {
        return fmt::format("SignatureCount(images: {}, lines: {})", count->images, count->lines);
    }
    return std::holds_alternative<Template>(cause) ? "Template" : "Write";
}

}  // namespace kova::emargement
