#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/json/record.hpp"

namespace kova {

/// The events that lack some value, and their hours.
struct SlotTally {
    std::uint64_t slots = 0;
    double hours = 0;

    bool operator==(const SlotTally&) const = default;
};
KOVA_RECORD(SlotTally, slots, hours);

/// Figures about a student's year. Dates read "31/01/2025", times "08h15", and a dash stands where there is none.
struct ScheduleStats {
    using Hours = std::pair<std::string, double>;
    using Count = std::pair<std::string, std::uint64_t>;
    /// Label, hours, and the course-unit code if there is one.
    using UeHours = std::tuple<std::string, double, std::string>;
    /// Label, hours, and the portal's own types gathered under that label.
    using TypeHours = std::tuple<std::string, double, std::vector<std::string>>;

    double total_hours = 0;
    std::uint64_t total_events = 0;
    std::uint64_t weeks_covered = 0;
    std::vector<Hours> top_teachers;
    /// From a teacher's name to the identifier that the photo route takes.
    std::map<std::string, std::string> teacher_photos;
    std::vector<UeHours> ue_hours;
    std::vector<TypeHours> event_type_hours;
    std::vector<Count> top_rooms;
    /// The weekday with the most hours.
    Hours busiest_day;
    double avg_weekly_hours = 0;
    /// The date with the most hours.
    Hours longest_day;
    std::int32_t longest_gap_minutes = 0;
    std::string longest_gap_date;
    std::string earliest_start;
    std::string latest_end;
    /// The weekday on which the most dates have events.
    Count most_common_day;
    /// The percentage of Fridays with events on which one runs past 17:00.
    double friday_5pm_rate = 0;
    std::int32_t zero_course_streak_days = 0;
    SlotTally missing_ue;
    SlotTally missing_teacher;
    SlotTally missing_room;
    SlotTally missing_type;
    /// Whether the course-unit codes come from the student's attendance sheet.
    bool ue_from_sheet = false;
};
KOVA_RECORD(ScheduleStats, total_hours, total_events, weeks_covered, top_teachers, teacher_photos, ue_hours,
            event_type_hours, top_rooms, busiest_day, avg_weekly_hours, longest_day, longest_gap_minutes,
            longest_gap_date, earliest_start, latest_end, most_common_day, friday_5pm_rate, zero_course_streak_days,
            missing_ue, missing_teacher, missing_room, missing_type, ue_from_sheet);

}  // namespace kova
