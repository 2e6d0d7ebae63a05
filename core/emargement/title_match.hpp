#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/events.hpp"
#include "records/sheets.hpp"

/// Ties a week's courses to the course units of a student's sheet, by their codes or their titles. Every comparison of
/// titles and codes in the attendance sheets goes through `fold_text` and `title_tokens`.
namespace kova::emargement {

/// Trimmed, without accents, and lower-cased one character at a time.
[[nodiscard]] std::string fold_text(std::string_view text);

/// The folded runs of letters and digits of a title, without the group marks that end it ("TD2", "G1", "groupe3").
/// The first token always stays.
[[nodiscard]] std::vector<std::string> title_tokens(std::string_view title);

/// The tokens joined by one blank: two titles with one key are one course. Empty when the title holds no token.
[[nodiscard]] std::optional<std::string> normalize_title(std::string_view title);

/// Copies of `events`, in order, each with the sheet's code that its own code or its title designates, else its own
/// code trimmed. Without a code on the sheet, plain copies.
[[nodiscard]] std::vector<AgendaEvent> match_event_codes(std::span<const AgendaEvent> events,
                                                         std::span<const SheetUe> sheet);

}  // namespace kova::emargement
