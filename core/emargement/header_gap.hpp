#pragma once

#include <cstdint>
#include <span>
#include <string>

/// Why a header composed from the profile would have to invent a field, in the student's words.
namespace kova::emargement {

enum class HeaderField : std::uint8_t { last_name, first_name, formation, taf, campus };

enum class GapReason : std::uint8_t { no_source, not_as_printed, sources_disagree };

struct HeaderGap {
    HeaderField field;
    GapReason reason;

    bool operator==(const HeaderGap&) const = default;
};

/// "le campus (deux sources ne disent pas la même chose)".
[[nodiscard]] std::string header_gap_text(HeaderGap gap);

/// "En-tête impossible à composer sans l'inventer : " and the gaps' texts.
[[nodiscard]] std::string header_missing_message(std::span<const HeaderGap> gaps);

}  // namespace kova::emargement
