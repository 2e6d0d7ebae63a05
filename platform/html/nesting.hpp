#pragma once

#include <cstddef>
#include <string_view>

namespace kova::html {

inline constexpr std::size_t max_depth = 2048;
inline constexpr std::string_view tag_name_enders = " \t\n\f\r/>";

/// Whether the tags of a page plainly nest deeper than `max_depth`. Parsing takes time quadratic in the depth, so
/// this quick scan comes first. Where it is unsure that an element stays open, it takes it for closed.
[[nodiscard]] bool nests_too_deep(std::string_view page);

}  // namespace kova::html
