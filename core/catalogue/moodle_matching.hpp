#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "records/moodle.hpp"

namespace kova::catalogue {

/// The address of the first course whose names hold the most words of `title`, provided that they hold two in five.
[[nodiscard]] std::optional<std::string> match_moodle_course(std::string_view title,
                                                             std::span<const MoodleCourse> courses);

}  // namespace kova::catalogue
