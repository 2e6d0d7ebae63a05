#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The two halves of a calendar's date-time value, such as "20250113T081500". No time zone is applied, and nothing
/// checks that the characters are digits.
namespace kova::ical {

/// "20250113". Empty for a value without a time.
[[nodiscard]] constexpr std::optional<std::string_view> ics_date_of(std::string_view value) {
    const std::size_t mark = value.find('T');
    if (mark == std::string_view::npos) return std::nullopt;
    return value.substr(0, mark);
}

/// A time in UTC, "20250113T071500Z", as a clock in Paris shows it, "20250113T081500". Any other value is given back,
/// and so is a time too far from today for the wall clock to hold (before 1678 or after 2262).
[[nodiscard]] std::string utc_to_paris(std::string_view value);

/// "08:15:00". Empty unless the value gives at least hours and minutes.
[[nodiscard]] std::optional<std::string> ics_time_of(std::string_view value);

}  // namespace kova::ical
