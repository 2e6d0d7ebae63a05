#include "routes/moodle.hpp"

#include "modules/moodle/courses.hpp"

namespace kova::routes {
namespace {

struct CoursesAnswer {
    std::vector<MoodleCourse> courses;
    std::string error;
};
KOVA_RECORD(CoursesAnswer, courses, error | left_out_when_empty);

}  // namespace

Response moodle_courses(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const auto courses = moodle::enrolled_courses(app, *user->session);
    if (courses) return json_answer(CoursesAnswer{.courses = **courses});

    const bool has_token = courses.error() != moodle::CoursesError::no_token;
    return json_answer(CoursesAnswer{.error = has_token ? "Failed to get Moodle user ID" : "No Moodle token"});
}

}  // namespace kova::routes
