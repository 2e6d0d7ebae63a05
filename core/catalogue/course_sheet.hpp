#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kova::catalogue {

struct CourseSheetPerson {
    /// The portal's number for that person.
    std::string id;
    std::string name;

    bool operator==(const CourseSheetPerson&) const = default;
};

/// What the portal's public page says of a course unit. A field that the page lacks is empty, and character
/// references stay as the page writes them.
struct CourseSheet {
    std::string code;
    /// The full code.
    std::string code_text;
    std::string title;
    std::string offered;
    std::vector<CourseSheetPerson> coordinators;
    std::vector<CourseSheetPerson> teaching_team;
    std::string keywords;
    std::string contents;
    std::string prerequisites;
    std::string stakes;
    std::string learning_outcomes;
    std::string title_en;
    std::string keywords_en;
    std::string content_en;
    std::string prerequisites_en;
    std::string challenge_en;
    std::string learning_outcomes_en;
    std::string assessment_situations;
    std::string assessment;
    double credits = 0;
};

[[nodiscard]] CourseSheet parse_course_sheet(std::string_view page);

}  // namespace kova::catalogue
