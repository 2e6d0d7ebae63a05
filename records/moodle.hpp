#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/record.hpp"

namespace kova {

namespace json {
class Value;
}

/// One course that the student is enrolled in on Moodle.
struct MoodleCourse {
    std::int64_t id = 0;
    std::string fullname;
    std::string shortname;
    /// The course's page.
    std::string viewurl;

    bool operator==(const MoodleCourse&) const = default;
};
KOVA_RECORD(MoodleCourse, id, fullname, shortname, viewurl);

/// The course that an entry of Moodle's course list describes; empty unless it has an integer id and both names.
[[nodiscard]] std::optional<MoodleCourse> moodle_course_from_entry(const json::Value& entry,
                                                                   std::string_view moodle_origin);

/// One file of the Moodle course that holds the attendance sheets.
struct CourseFile {
    std::string folder;
    std::string filename;
    std::string fileurl;

    bool operator==(const CourseFile&) const = default;
};
KOVA_RECORD(CourseFile, folder, filename, fileurl);

}  // namespace kova
