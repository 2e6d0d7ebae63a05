#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.hpp"

namespace kova {

/// One evaluation of a course unit.
struct GradeEntry {
    std::string subject;
    double coefficient = 0;
    /// Absent until it is graded.
    std::optional<double> grade;

    bool operator==(const GradeEntry&) const = default;
};
KOVA_RECORD(GradeEntry, subject, coefficient, grade);

/// The grades of one course unit, with its letter and grade points on the school's scale and on the standard one.
struct UeGrades {
    std::string ue_code;
    /// Whether this is a re-sit.
    bool is_rattrapage = false;
    std::vector<GradeEntry> evaluations;
    /// Absent when nothing is graded.
    std::optional<double> weighted_average;
    std::string letter_grade;
    double gpa_coeff = 0;
    std::string std_letter_grade;
    double std_gpa_coeff = 0;
    double ects = 0;

    bool operator==(const UeGrades&) const = default;
};
KOVA_RECORD(UeGrades, ue_code, is_rattrapage, evaluations, weighted_average, letter_grade, gpa_coeff, std_letter_grade,
            std_gpa_coeff, ects);

/// The whole grade report of one student.
struct GradesReport {
    std::vector<UeGrades> ues;
    double gpa = 0;
    double std_gpa = 0;
    double total_ects = 0;
    std::string student_name;

    bool operator==(const GradesReport&) const = default;
};
KOVA_RECORD(GradesReport, ues, gpa, std_gpa, total_ects, student_name | may_be_missing);

/// What the bookmarklet posts from the portal.
struct SyncIngest {
    /// Names the pending sync.
    std::string token;
    std::string user_id;
    std::string name;
    /// The portal's grade report page.
    std::string grades_html;
};
KOVA_RECORD(SyncIngest, token, user_id | may_be_missing, name | may_be_missing, grades_html | may_be_missing);

}  // namespace kova
