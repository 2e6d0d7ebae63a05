/*
 * Does the date arithmetic behind week and school-year views, with parse_date_key deciding which
 * texts count as dates and monday_of anchoring every week.
 */
#include "core/agenda/calendar.hpp"

#include "platform/text.hpp"

namespace kova::agenda {

using std::chrono::days;
using std::chrono::September;
using std::chrono::weeks;

bool DateWindow::contains(std::string_view day) const {
    const auto date = parse_date_key(day);
    return date && first <= *date && *date <= last;
}

DateWindow week_range(Date day) {
    const auto monday = monday_of(day);
    return {.first = monday, .last = monday + days(6)};
}

std::string week_monday(std::string_view day) {
    day = text::trim(day);
    const auto date = parse_date_key(day);
    return date ? date_key(monday_of(*date)) : std::string(day);
}

std::vector<Date> school_year_mondays(Date today, weeks weeks_ahead) {
    const std::chrono::year_month_day now(today);
    // From January to August the school year began in the previous calendar year. For 12 March
    // 2025 that gives 1 September 2024, a Sunday, so the list opens on Monday 26 August 2024.
    const auto start_year = now.month() >= September ? now.year() : now.year() - std::chrono::years(1);
    const auto last = monday_of(today) + weeks_ahead;

    std::vector<Date> mondays;
    for (auto monday = monday_of(Date(start_year / September / 1)); monday <= last; monday += weeks(1)) {
        mondays.push_back(monday);
    }
    return mondays;
}

}  // namespace kova::agenda
