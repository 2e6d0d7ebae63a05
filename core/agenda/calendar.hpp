#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/time.hpp"

namespace kova::agenda {

/// The days from `first` to `last`, both included.
struct DateWindow {
    Date first;
    Date last;

    /// False for a text that is no eight-digit date.
    [[nodiscard]] bool contains(std::string_view day) const;
    bool operator==(const DateWindow&) const = default;
};

/// Monday to Sunday around `day`.
[[nodiscard]] DateWindow week_range(Date day);

/// The Monday of an eight-digit date, written the same way. Any other text comes back trimmed.
[[nodiscard]] std::string week_monday(std::string_view day);

/// Every Monday from the week of the last 1 September to `weeks_ahead` weeks after that of `today`.
[[nodiscard]] std::vector<Date> school_year_mondays(Date today, std::chrono::weeks weeks_ahead);

}  // namespace kova::agenda
