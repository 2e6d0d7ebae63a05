#pragma once

#include <concepts>
#include <limits>

namespace kova::signature {

/// `value` truncated to an integer within [0, `limit`], NaN giving 0. A plain conversion of a float that does not fit
/// is undefined, and the values here come from the student's own points.
template <std::unsigned_integral T>
[[nodiscard]] constexpr T saturating_cast(double value, T limit = std::numeric_limits<T>::max()) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(limit)) return limit;
    return static_cast<T>(value);
}

}  // namespace kova::signature
