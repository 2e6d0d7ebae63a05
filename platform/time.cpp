/*
 * Turns points in time into wall-clock readings for UTC, Paris or the computer's own zone, and
 * calendar days into keys, week numbers and text. A WallTime passes through in_utc or in_zone to
 * become a LocalTime, which date_of cuts down to a Date; from there on no zone is involved. The
 * helpers of Clock rest on its virtual now and steady_now, so another clock put in its place
 * governs them too.
 */
#include "platform/time.hpp"

#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>

#include <fmt/chrono.h>
#include <unicode/timezone.h>

#include "platform/icu_status.hpp"
#include "platform/tasks.hpp"
#include "platform/text.hpp"

namespace kova {
namespace {

using namespace std::chrono;

LocalTime in_zone(WallTime time, const icu::TimeZone& zone) {
    std::int32_t standard_ms = 0;
    std::int32_t summer_ms = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The 0 says that the given time is UTC, not local. ICU splits the offset in two, and both
    // parts are needed: Paris in July has 3,600,000 ms twice, which makes 7,200 seconds.
    zone.getOffset(duration<UDate, std::milli>(time.time_since_epoch()).count(), 0, standard_ms, summer_ms, status);
    throw_on_failure(status);
    return in_utc(time) + duration_cast<seconds>(milliseconds(standard_ms + summer_ms));
}

}  // namespace

std::int64_t Clock::unix_seconds() const {
    // floor rounds towards the past, so half a second before the epoch is -1, not 0.
    return floor<seconds>(now()).time_since_epoch().count();
}

Date Clock::local_today() const {
    return date_of(in_local_zone(now()));
}

milliseconds Clock::elapsed_since(SteadyTime start) const {
    return floor<milliseconds>(steady_now() - start);
}

WallTime SystemClock::now() const {
    return system_clock::now();
}

SteadyTime SystemClock::steady_now() const {
    return steady_clock::now();
}

bool SystemClock::sleep_for(nanoseconds duration) const {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    // The predicate stays false, so a spurious wake-up cannot end the wait; only the elapsed time
    // or a stop request can. Nothing else sees the mutex, which exists because wait_for needs a
    // lock.
    std::condition_variable_any().wait_for(lock, this_task::stop_token(), duration, [] { return false; });
    return !this_task::stop_requested();
}

LocalTime in_utc(WallTime time) {
    return LocalTime(floor<seconds>(time).time_since_epoch());
}

LocalTime in_paris(WallTime time) {
    static const std::unique_ptr<const icu::TimeZone> paris(icu::TimeZone::createTimeZone("Europe/Paris"));
    return in_zone(time, *paris);
}

LocalTime in_local_zone(WallTime time) {
    // Read once, at the first call; a later change of the system's zone goes unnoticed until a
    // restart.
    static const std::unique_ptr<const icu::TimeZone> local(icu::TimeZone::createDefault());
    return in_zone(time, *local);
}

Date date_of(LocalTime time) {
    return floor<days>(time);
}

std::optional<Date> make_date(int year, unsigned month, unsigned day) {
    // The calendar types keep only the low bits of what they are given.
    if (year < 0 || year > 9999 || month > 12 || day > 31) return std::nullopt;
    const year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // Catches what the ranges let through, such as 30 February or a day 0.
    if (!date.ok()) return std::nullopt;
    return Date(date);
}

Date monday_of(Date date) {
    // Weekday differences run from 0 to 6, so a Sunday goes back six days.
    return date - (weekday(date) - Monday);
}

IsoWeek iso_week_of(Date date) {
    // An ISO week belongs to the year that holds its Thursday. A Monday 30 December has its
    // Thursday on 2 January, one day into the new year: zero full weeks earlier, so week 1 of that
    // year.
    const Date thursday = monday_of(date) + days(3);
    const year owner = year_month_day(thursday).year();
    const weeks earlier = floor<weeks>(thursday - Date(owner / January / 1));
    return {.year = static_cast<int>(owner), .number = static_cast<unsigned>(earlier.count()) + 1};
}

std::optional<Date> parse_date_key(std::string_view text) {
    if (text.size() != 8 || !text::is_digits(text)) return std::nullopt;
    const unsigned digits = text::parse<unsigned>(text).value_or(0);
    // 20250901 splits into 2025, 202509 % 100 = 9 and 1.
    return make_date(static_cast<int>(digits / 10'000), digits / 100 % 100, digits % 100);
}

std::string date_key(Date date) {
    const year_month_day fields(date);
    return fmt::format("{:04}{:02}{:02}", static_cast<int>(fields.year()), static_cast<unsigned>(fields.month()),
                       static_cast<unsigned>(fields.day()));
}

std::string french_date(Date date) {
    return format_time(date, "%d/%m/%Y");
}

std::string format_time(LocalTime time, std::string_view pattern) {
    // The reading is already shifted to its zone, so it is split as if it were UTC; localtime
    // would shift it again.
    const std::tm fields = fmt::gmtime(static_cast<std::time_t>(time.time_since_epoch().count()));
    // The inner call wraps the pattern, "%d/%m/%Y" becoming "{:%d/%m/%Y}", and the outer one
    // applies it.
    return fmt::format(fmt::runtime(fmt::format("{{:{}}}", pattern)), fields);
}

}  // namespace kova
