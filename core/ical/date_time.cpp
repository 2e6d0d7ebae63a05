#include "core/ical/date_time.hpp"

#include <charconv>
#include <chrono>

#include "platform/text.hpp"
#include "platform/time.hpp"

namespace kova::ical {
namespace {

/// The number that two digits at `at` write; there must be two characters there.
std::optional<int> two_digits(std::string_view value, std::size_t at) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data() + at, value.data() + at + 2, number);
    return error == std::errc() && end == value.data() + at + 2 ? std::optional(number) : std::nullopt;
}

/// Whether the wall clock, which counts nanoseconds, can hold `moment`: its range ends in 1677 and 2262, and a
/// calendar may well write the year 3000.
bool fits_wall_time(std::chrono::sys_seconds moment) {
    using std::chrono::seconds;
    const seconds since_epoch = moment.time_since_epoch();
    return since_epoch >= std::chrono::ceil<seconds>(WallTime::duration::min()) &&
           since_epoch <= std::chrono::floor<seconds>(WallTime::duration::max());
}

}  // namespace

std::string utc_to_paris(std::string_view value) {
    constexpr std::size_t utc_value_bytes = 16;
    if (value.size() != utc_value_bytes || value[8] != 'T' || value.back() != 'Z' ||
        !text::is_digits(value.substr(9, 6))) {
        return std::string(value);
    }
    const auto day = parse_date_key(value.substr(0, 8));
    const auto hours = two_digits(value, 9);
    const auto minutes = two_digits(value, 11);
    const auto seconds = two_digits(value, 13);
    if (!day || !hours || !minutes || !seconds) return std::string(value);

    const std::chrono::sys_seconds moment = std::chrono::sys_days(day->time_since_epoch()) +
                                            std::chrono::hours(*hours) + std::chrono::minutes(*minutes) +
                                            std::chrono::seconds(*seconds);
    if (!fits_wall_time(moment)) return std::string(value);
    return format_time(in_paris(moment), "%Y%m%dT%H%M%S");
}

std::optional<std::string> ics_time_of(std::string_view value) {
    const auto halves = text::split_once(value, "T");
    if (!halves) return std::nullopt;
    const std::string_view time = halves->after.substr(0, 6);
    if (time.size() < 4 || !text::is_ascii(time)) return std::nullopt;

    const bool has_seconds = time.size() == 6;
    return std::string{
        time[0], time[1], ':', time[2], time[3], ':', has_seconds ? time[4] : '0', has_seconds ? time[5] : '0'};
}

}  // namespace kova::ical
