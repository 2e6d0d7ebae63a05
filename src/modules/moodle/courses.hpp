#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"
#include "records/moodle.hpp"
#include "records/session.hpp"

namespace kova {
struct AppState;
}

namespace kova::moodle {

/// Never null.
using Courses = std::shared_ptr<const std::vector<MoodleCourse>>;

enum class CoursesError : std::uint8_t { no_token, no_user_id };

/// The student's courses, in Moodle's order, from the cache when it has any list.
[[nodiscard]] std::expected<Courses, CoursesError> enrolled_courses(const AppState& app, const UserSession& session);
/// The same for the links of the timetable: a stored empty list is asked for again, and a failure gives an empty one.
[[nodiscard]] Courses moodle_courses_cached(const AppState& app, const UserSession& session);

/// Calls a function of Moodle's web service. `arguments` is empty or has the form "&name=value". The answer, whatever
/// its status, when it is JSON; else why not, in words fit for the log.
[[nodiscard]] std::expected<json::Value, std::string> call_web_service(const AppState& app, std::string_view token,
                                                                       std::string_view function,
                                                                       std::string_view arguments = {});

}  // namespace kova::moodle
