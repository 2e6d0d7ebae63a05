#pragma once

#include <source_location>
#include <string_view>

namespace kova::bench {

/// A benchmark, the one that it is held against, and the ratio between them that it should keep within.
struct Comparison {
    std::string_view title;
    /// The names that `BENCHMARK` gave them, with their arguments, as in "parse_week/10".
    std::string_view measured;
    std::string_view yardstick;
    double at_most;
    /// The counter to compare. Without one, elapsed times are compared.
    std::string_view counter;
};

/// Adds a comparison to what scripts/bench prints, under the name of the calling file. Meant to initialise a constant:
///
///     const bool week_compared = compare({"Parsing a week", "parse_week", "parse_markup", 1.5});
bool compare(const Comparison& comparison, std::source_location caller = std::source_location::current());

}  // namespace kova::bench
