/*
 * Words the gaps of a header in French by looking up a label and a reason, then joins them behind
 * a fixed opening.
 */
#include "core/emargement/header_gap.hpp"

#include <array>
#include <string_view>

#include <fmt/core.h>

namespace kova::emargement {
namespace {

// Indexed by the value of `HeaderField`, so the order must follow that enum; `at` throws for a
// value beyond the end.
constexpr auto field_labels =
    std::to_array<std::string_view>({"le nom", "le prénom", "la formation", "la TAF", "le campus"});

constexpr auto reason_texts =
    std::to_array<std::string_view>({"aucune source ne l'a écrit", "la valeur lue n'est pas celle qu'imprime la fiche",
                                     "deux sources ne disent pas la même chose"});

}  // namespace

std::string header_gap_text(HeaderGap gap) {
    return fmt::format("{} ({})", field_labels.at(static_cast<std::size_t>(gap.field)),
                       reason_texts.at(static_cast<std::size_t>(gap.reason)));
}

std::string header_missing_message(std::span<const HeaderGap> gaps) {
    std::string message = "En-tête impossible à composer sans l'inventer : ";
    // Empty for the first gap, so commas appear only between gaps.
    std::string_view gap_separator;
    for (const HeaderGap gap : gaps) {
        message.append(gap_separator).append(header_gap_text(gap));
        gap_separator = ", ";
    }
    return message;
}

}  // namespace kova::emargement
