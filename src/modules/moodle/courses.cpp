#include "modules/moodle/courses.hpp"

#include <utility>

#include <fmt/format.h>

#include "cache/keys.hpp"
#include "state/app_state.hpp"

namespace kova::moodle {
namespace {

using CourseList = std::vector<MoodleCourse>;

constexpr auto courses_lifetime = 24h;

Courses no_courses() {
    return std::make_shared<const CourseList>();
}

std::expected<Courses, CoursesError> fetch_courses(const AppState& app, const UserSession& session) {
    const auto site = call_web_service(app, session.moodle_token, "core_webservice_get_site_info");
    const auto moodle_id = site ? (*site)["userid"].as_int64() : std::nullopt;
    if (!moodle_id) return std::unexpected(CoursesError::no_user_id);

    const auto entries = call_web_service(app, session.moodle_token, "core_enrol_get_users_courses",
                                          fmt::format("&userid={}", *moodle_id));
    if (!entries || entries->as_array() == nullptr) return no_courses();

    CourseList courses;
    for (const json::Value& entry : entries->elements()) {
        if (auto course = moodle_course_from_entry(entry, app.school.moodle_origin)) {
            courses.push_back(std::move(*course));
        }
    }
    app.cache.set_json(keys::moodle_courses(session.user_id), courses, courses_lifetime);
    return std::make_shared<const CourseList>(std::move(courses));
}

}  // namespace

std::expected<Courses, CoursesError> enrolled_courses(const AppState& app, const UserSession& session) {
    if (session.moodle_token.empty()) return std::unexpected(CoursesError::no_token);
    if (auto stored = app.cache.get_json<CourseList>(keys::moodle_courses(session.user_id))) return stored;
    return fetch_courses(app, session);
}

Courses moodle_courses_cached(const AppState& app, const UserSession& session) {
    if (session.moodle_token.empty()) return no_courses();
    auto stored = app.cache.get_json<CourseList>(keys::moodle_courses(session.user_id));
    if (stored && !stored->empty()) return stored;
    return fetch_courses(app, session).value_or(no_courses());
}

std::expected<json::Value, std::string> call_web_service(const AppState& app, std::string_view token,
                                                         std::string_view function, std::string_view arguments) {
    // A paired phone brings a token of its own, which must not be able to add parameters.
    const auto reply =
        app.http.get(fmt::format("{}/webservice/rest/server.php?wstoken={}&wsfunction={}{}&moodlewsrestformat=json",
                                 app.school.moodle_origin, percent_encode(token), function, arguments));
    if (!reply) return std::unexpected(reply.error().message);
    auto answer = json::read<json::Value>(reply->body);
    if (!answer) return std::unexpected(std::move(answer.error().redacted));
    return std::move(*answer);
}

}  // namespace kova::moodle
