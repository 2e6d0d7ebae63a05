#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova {

using namespace std::chrono_literals;

using WallTime = std::chrono::system_clock::time_point;
using SteadyTime = std::chrono::steady_clock::time_point;
/// A calendar day: add `std::chrono::days` to it, and convert it to `year_month_day` or `weekday` for its fields.
using Date = std::chrono::local_days;
/// What a clock on the wall shows, in a zone that the context gives.
using LocalTime = std::chrono::local_seconds;

/// The source of time and of waiting for everything above platform/. Any thread may call it.
class Clock {
public:
    virtual ~Clock() = default;

    [[nodiscard]] virtual WallTime now() const = 0;
    [[nodiscard]] virtual SteadyTime steady_now() const = 0;
    /// Returns early, with false, when the calling task is told to stop.
    virtual bool sleep_for(std::chrono::nanoseconds duration) const = 0;

    [[nodiscard]] std::int64_t unix_seconds() const;
    /// In the zone that this computer is set to.
    [[nodiscard]] Date local_today() const;
    [[nodiscard]] std::chrono::milliseconds elapsed_since(SteadyTime start) const;
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] WallTime now() const override;
    [[nodiscard]] SteadyTime steady_now() const override;
    bool sleep_for(std::chrono::nanoseconds duration) const override;
};

[[nodiscard]] LocalTime in_utc(WallTime time);
[[nodiscard]] LocalTime in_paris(WallTime time);
/// In the zone that this computer is set to.
[[nodiscard]] LocalTime in_local_zone(WallTime time);

[[nodiscard]] Date date_of(LocalTime time);
/// Empty when there is no such day.
[[nodiscard]] std::optional<Date> make_date(int year, unsigned month, unsigned day);
[[nodiscard]] Date monday_of(Date date);

struct IsoWeek {
    int year;
    unsigned number;

    bool operator==(const IsoWeek&) const = default;
};

[[nodiscard]] IsoWeek iso_week_of(Date date);

/// Reads "20250901": exactly eight digits that name a real day.
[[nodiscard]] std::optional<Date> parse_date_key(std::string_view text);
/// "20250901".
[[nodiscard]] std::string date_key(Date date);
/// "01/09/2025".
[[nodiscard]] std::string french_date(Date date);
/// Formats with the conversions of strftime; names of days and months are English whatever the locale.
[[nodiscard]] std::string format_time(LocalTime time, std::string_view pattern);

}  // namespace kova
