#include "records/moodle.hpp"

#include <fmt/core.h>

#include "platform/json/value.hpp"

namespace kova {

std::optional<MoodleCourse> moodle_course_from_entry(const json::Value& entry, std::string_view moodle_origin) {
    const auto id = entry["id"].as_int64();
    const auto fullname = entry["fullname"].as_string();
    const auto shortname = entry["shortname"].as_string();
    if (!id || !fullname || !shortname) return std::nullopt;
    return MoodleCourse{.id = *id,
                        .fullname = std::string(*fullname),
                        .shortname = std::string(*shortname),
                        .viewurl = fmt::format("{}/course/view.php?id={}", moodle_origin, *id)};
}

}  // namespace kova
