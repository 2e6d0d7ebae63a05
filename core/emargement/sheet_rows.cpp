/*
 * Prints a duration whose hours run past a day: 1500 gives "25:00".
 */
#include "core/emargement/sheet_rows.hpp"

#include <fmt/core.h>

namespace kova::emargement {

std::string format_minutes(std::uint32_t minutes) {
    return fmt::format("{}:{:02}", minutes / 60, minutes % 60);
}

}  // namespace kova::emargement
