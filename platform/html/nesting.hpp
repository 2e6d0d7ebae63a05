#pragma once

#include <cstddef>
#include <string_view>

namespace kova::html {

inline constexpr std::size_t max_depth = 2048;
/// Steps through its open elements that a page may cost the parser: a few nanoseconds each. A page of the school
/// takes some tens of thousands, and the largest grade report that a student can post two million.
inline constexpr std::size_t max_work = std::size_t{32} << 20;
inline constexpr std::string_view tag_name_enders = " \t\n\f\r/>";

/// What parsing a page would cost, by a quick scan that follows the parser's rules far enough not to count less than
/// the parser for the markup that slows it down: how deep its open elements would go, and how many steps it would
/// take through them and through its formatting elements. Counting stops once either passes its limit.
struct ParseCost {
    std::size_t depth = 0;
    std::size_t work = 0;

    [[nodiscard]] bool too_high() const { return depth > max_depth || work > max_work; }
};

[[nodiscard]] ParseCost parse_cost(std::string_view page);

}  // namespace kova::html
