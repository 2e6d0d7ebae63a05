#pragma once

#include <string_view>

namespace kova::catalogue {

/// The course-unit code inside one of the portal's full codes: "INF110" in "FIP-INF110-2025". It may be empty, and
/// points into `full_code`.
[[nodiscard]] std::string_view code_from_full_code(std::string_view full_code);

}  // namespace kova::catalogue
