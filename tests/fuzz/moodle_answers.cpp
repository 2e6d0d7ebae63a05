// What Moodle's web service answers: the site's facts, the courses that a student follows, and the contents of the
// course that holds the attendance sheets.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/catalogue/moodle_matching.hpp"
#include "core/emargement/sheet_files.hpp"
#include "platform/json/json.hpp"
#include "platform/json/value.hpp"
#include "records/moodle.hpp"
#include "tests/fuzz/fuzz_input.hpp"

// Reads one input twice, first as a list of courses and then as a course's sections, so that a
// single JSON array exercises both readers. A broken rule leaves as an uncaught exception, which
// ends the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const auto answer = json::read<json::Value>(fuzz::as_text(data, size));
    if (!answer) return 0;
    // This runs before the shape is known, so the lookup also meets arrays, numbers and strings.
    std::ignore = (*answer)["userid"].as_int64();

    std::vector<MoodleCourse> courses;
    if (answer->as_array() != nullptr) {
        for (const json::Value& entry : answer->elements()) {
            if (auto course = moodle_course_from_entry(entry, "https://moodle.norvane.example")) {
                // A course with id 7 must have an address that ends in "id=7"; "id=17" would fail.
                if (!course->viewurl.ends_with("id=" + std::to_string(course->id)))
                    throw std::logic_error("a course's page names another course");
                courses.push_back(std::move(*course));
            }
        }
    }
    // Each name is matched against the whole list, its own course included.
    for (const MoodleCourse& course : courses) std::ignore = catalogue::match_moodle_course(course.fullname, courses);
    if (const json::Array* sections = answer->as_array()) {
        for (const CourseFile& file : emargement::course_files_from_contents(*sections)) {
            std::ignore = catalogue::match_moodle_course(file.filename, courses);
        }
    }
    return 0;
}
