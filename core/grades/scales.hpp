#pragma once

#include <string_view>

/// The two letter scales of an average out of 20. The grades page applies the same rules to what a student tries out.
namespace kova::grades {

struct Letter {
    std::string_view letter;
    /// Grade points, out of 4.
    double points = 0;

    bool operator==(const Letter&) const = default;
};

/// What a unit without a graded evaluation gets on both scales.
inline constexpr Letter no_letter{"—", 0};

/// The school's own scale. A unit below 10 that was passed at the re-sit gets "E".
[[nodiscard]] Letter school_letter(double average, bool passed_resit);
[[nodiscard]] Letter standard_letter(double average);

/// Whether `value` reaches `threshold`. Averages are sums of products, so two marks of 10 may average
/// 9.999999999999998: a difference below a billionth counts for nothing.
[[nodiscard]] bool reaches(double value, double threshold);

}  // namespace kova::grades
