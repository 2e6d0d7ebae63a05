#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kova::grades {

/// The words of a name, sorted: a key that ignores accents, case, hyphens, apostrophes and word order.
[[nodiscard]] std::vector<std::string> normalise_cell_text(std::string_view name);

}  // namespace kova::grades
