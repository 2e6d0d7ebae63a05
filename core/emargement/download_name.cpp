/*
 * Builds the file name of a sheet from the surname, the week and two flags, after reducing the
 * surname to ASCII so that no separator or accent reaches the name.
 */
#include "core/emargement/download_name.hpp"

#include <fmt/core.h>

#include "platform/text.hpp"

namespace kova::emargement {

std::string file_name_part(std::string_view text) {
    std::string part;
    for (const char32_t c : text::Characters(text)) part += text::is_ascii_alnum(c) ? static_cast<char>(c) : '_';
    return part;
}

std::string sheet_file_name(std::string_view surname, std::uint32_t week, bool composed, bool pdf) {
    return fmt::format("{}_emargement_S{:02}{}.{}", file_name_part(surname), week,
                       composed ? "_entete-reconstitue" : "", pdf ? "pdf" : "xlsx");
}

}  // namespace kova::emargement
