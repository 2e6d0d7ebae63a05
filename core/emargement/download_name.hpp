#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kova::emargement {

/// `text` with "_" for every character that is not an ASCII letter or digit, one for each.
[[nodiscard]] std::string file_name_part(std::string_view text);

/// "DUPONT_emargement_S05.xlsx"; a sheet whose header was composed says so in its name.
[[nodiscard]] std::string sheet_file_name(std::string_view surname, std::uint32_t week, bool composed, bool pdf);

}  // namespace kova::emargement
