/*
 * Checks the path from a grades page in HTML to a report. Headings open units, the evaluation rows
 * below them supply grades, and each unit gets an average, two letters and a weight in the overall
 * figures. The letter scales, the number reader and the heading parser are tested alone as well,
 * since the report depends on them. The small helpers build rows in the page's own loose markup,
 * and parsed() wraps them in a table.
 */
#include "core/grades/report.hpp"

#include <string>
#include <tuple>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "core/grades/scales.hpp"

namespace kova::grades {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::string heading(std::string_view text) {
    return fmt::format(R"(<tr><td class="a136c x">{}</td></tr>)", text);
}

// The cells are left unclosed on purpose to exercise the HTML parser's implied end tags, and the
// grade cell has a second class, so classes must be matched as words.
std::string evaluation(std::string_view subject, std::string_view coefficient, std::string_view grade) {
    return fmt::format(R"(<tr><td class="a145c">{}<td>&nbsp;<td class="a153c">{}<td class="z a157c">{}</tr>)", subject,
                       coefficient, grade);
}

// value() expects the page to parse; a page that may be refused goes to parse_grades_page
// directly.
GradesReport parsed(const std::string& rows, const CreditMap& credits = {}) {
    return parse_grades_page("<html><body><table>" + rows + "</table></body></html>", credits).value();
}

TEST(GradesReport, ReadsUnitsInPageOrderWithTheirAveragesAndCredits) {
    // Rows before the first heading and the one with a 100-letter subject leave no entry. The
    // second INF110 heading reopens that unit instead of starting another, so Rendu joins the
    // first three entries.
    const std::string rows =
        evaluation("Before any unit", "1", "20") + heading("Evaluation INF110 - Algorithmique") +
        evaluation(" Projet ", "2", "12") + evaluation("Examen", "1,5", "ABS") + evaluation("Oral", "x", "&nbsp;") +
        evaluation(std::string(100, 'x'), "1", "20") +
        // A colspan heading, whose blank is a no-break space; a heading without a code starts nothing.
        R"(<tr><td colspan="4">Evaluation&nbsp;MAT110</td></tr>)" + evaluation("Partiel", "1", "8") +
        heading("Evaluation - sans code") + evaluation("TP", "1", "9") + heading("Evaluation INF110 suite") +
        evaluation("Rendu", "0", "2") +
        // Re-sits: one passed below 10, one passed above, one failed, one of a unit seen nowhere else.
        heading("Rattrapage MAT110") + evaluation("Session 2", "1", "10") + heading("Evaluation RES110") +
        evaluation("Examen", "1", "11") + heading("Rattrapage RES110") + evaluation("Session 2", "1", "12") +
        heading("Evaluation ELE110 (Rattrapage)") + evaluation("Session 2", "1", "9,5") + heading("Rattrapage SIG110") +
        evaluation("Session 2", "1", "14");
    const GradesReport report = parsed(rows, {{"INF110", 6}, {"MAT110", 4}});

    ASSERT_EQ(report.ues.size(), 5);
    const UeGrades& inf = report.ues[0];
    EXPECT_EQ(inf.ue_code, "INF110");
    // An unreadable coefficient becomes 1 and an unreadable grade stays empty, as for Oral.
    EXPECT_THAT(inf.evaluations, ElementsAre(GradeEntry{"Projet", 2, 12}, GradeEntry{"Examen", 1.5, std::nullopt},
                                             GradeEntry{"Oral", 1, std::nullopt}, GradeEntry{"Rendu", 0, 2}));
    // Only Projet counts: 12 * 2 / 2 = 12. Examen and Oral have no grade and Rendu has coefficient
    // 0.
    EXPECT_EQ(inf.weighted_average, 12);
    EXPECT_EQ(std::tie(inf.letter_grade, inf.gpa_coeff, inf.std_letter_grade, inf.std_gpa_coeff, inf.ects),
              std::make_tuple("C", 3.5, "B+", 3.33, 6.0));

    const UeGrades& mat = report.ues[1];
    // The average of 8 is below 10, but the re-sit at 10 is a pass, so the school letter is E and
    // not Fx. The standard letter ignores the re-sit.
    EXPECT_EQ(std::tie(mat.ue_code, mat.is_rattrapage, mat.letter_grade, mat.gpa_coeff, mat.std_letter_grade),
              std::make_tuple("MAT110", true, "E", 2.5, "D"));
    const UeGrades& res = report.ues[2];
    // With 11 the unit was passed already, so the re-sit sets the flag and leaves the letter at D.
    // Units not in the credit map, like this one, count 3 credits.
    EXPECT_EQ(std::tie(res.ue_code, res.is_rattrapage, res.letter_grade, res.ects),
              std::make_tuple("RES110", true, "D", 3.0));
    // A re-sit at 9.5 is not a pass and leaves the flag unset.
    EXPECT_EQ(std::tie(report.ues[3].ue_code, report.ues[3].is_rattrapage), std::make_tuple("ELE110", false));
    const UeGrades& sig = report.ues[4];
    // A unit known only from its re-sit is still listed, with a dash for a letter and no average.
    EXPECT_EQ(std::tie(sig.ue_code, sig.is_rattrapage, sig.letter_grade, sig.gpa_coeff),
              std::make_tuple("SIG110", true, "—", 0.0));
    EXPECT_THAT(sig.evaluations, IsEmpty());
    EXPECT_FALSE(sig.weighted_average);

    EXPECT_EQ(report.total_ects, 6 + 4 + 3 + 3 + 3);
    // The divisor 13 is 6 + 4 + 3: units without an average add to the total credits but have no
    // weight here.
    EXPECT_DOUBLE_EQ(report.gpa, (3.5 * 6 + 2.5 * 4 + 3.0 * 3) / 13);
    EXPECT_DOUBLE_EQ(report.std_gpa, (3.33 * 6 + 1.0 * 4 + 3.0 * 3) / 13);
}

TEST(GradesReport, FindsTheCellsOfARowInsideNestedTables) {
    // The coefficient sits in an inner table of the same row and must still be found. The grade is
    // 15, the first matching cell, not the 16 nested after it.
    const std::string rows = heading("Evaluation ENT110") +
                             R"(<tr><td class="a145c">Stage<td><table><tr><td class="a153c">2<td>x</table>
                                <td class="a157c">15<td><table><tr><td class="a157c">16</table></tr>)";
    EXPECT_THAT(parsed(rows).ues.at(0).evaluations, ElementsAre(GradeEntry{"Stage", 2, 16}));
}

TEST(GradesReport, AveragesWithoutAMarkHaveNoLetterAndNoWeight) {
    const GradesReport report =
        parsed(heading("Evaluation ENT210") + evaluation("Projet", "1", "20") + heading("Evaluation LCI110") +
               evaluation("Oral", "0", "15") + evaluation("Ecrit", "2", ""));
    EXPECT_EQ(report.ues[1].weighted_average, std::nullopt);
    EXPECT_EQ(std::tie(report.ues[1].letter_grade, report.ues[1].std_letter_grade), std::make_tuple("—", "—"));
    // LCI110 has one mark with coefficient 0 and one empty mark, so it counts in the 6 credits but
    // does not pull the 4.0 down.
    EXPECT_EQ(std::tie(report.gpa, report.total_ects), std::make_tuple(4.0, 6.0));
    EXPECT_EQ(parsed("<tr><td>nothing</td></tr>"), GradesReport{});
}

TEST(GradesReport, TakesTheNameFromTheTitleBeforeTheStudentsRecord) {
    const auto name_in = [](std::string_view body) {
        // The record line and a second title follow the name in each body, so reading too far
        // would bring "Autre" into the result.
        return parse_grades_page(fmt::format("<p>{}</p><p>Etudiant : 42</p><p>DEFINITIF Autre</p>", body), {})
            ->student_name;
    };
    // The status word is removed only when it comes before the name, and runs of blanks shrink to
    // one.
    EXPECT_EQ(name_in("RELEVE DE NOTES <b>PROVISOIRE</b>\n  Camille   LE GUÉRIN "), "Camille LE GUÉRIN");
    EXPECT_EQ(name_in("RELEVE DE NOTES Jo Ann PROVISOIRE"), "Jo Ann PROVISOIRE");
    // A text this long is not taken for a name.
    EXPECT_EQ(name_in("RELEVE DE NOTES PROVISOIRE " + std::string(60, 'x')), "");
    EXPECT_EQ(name_in("Relevé"), "");
}

TEST(GradesReport, RefusesAPageNestedBeyondAnyReport) {
    std::string page;
    // Nothing is closed, so each round nests deeper; the parser has to give up with no report.
    for (int i = 0; i < 5000; ++i) page += "<table><tr><td class=a145c>";
    EXPECT_EQ(parse_grades_page(page, {}), std::nullopt);
}

TEST(GradeScales, ThresholdsForgiveWhatSumsOfProductsLose) {
    // The sum of products gives 9.999999999999998 where exact arithmetic gives 10, and must still
    // earn D. A shortfall of 2e-9 is more than the tolerance and falls to Fx.
    const std::tuple<double, std::string_view, std::string_view> averages[] = {
        {17, "A", "A"},
        {14, "B", "A"},
        {13.99, "C", "B+"},
        {12, "C", "B+"},
        {11, "D", "B"},
        {10.5, "D", "B-"},
        {10.1, "D", "C+"},
        {10, "D", "C"},
        {9, "Fx", "C-"},
        {8, "Fx", "D"},
        {5, "Fx", "F"},
        {4.99, "F", "F"},
        {(10 * 0.1 + 10 * 0.2) / (0.1 + 0.2), "D", "C"},
        {10 - 2e-9, "Fx", "C-"}};
    for (const auto& [average, school, standard] : averages) {
        EXPECT_EQ(school_letter(average, false).letter, school) << average;
        EXPECT_EQ(standard_letter(average).letter, standard) << average;
    }
    // The flag stands for a passed re-sit: it lifts 8 from Fx to E, but an average that reaches 10
    // within the tolerance keeps its D.
    EXPECT_EQ(school_letter(8, true), (Letter{"E", 2.5}));
    EXPECT_EQ(school_letter(9.999999999999998, true), (Letter{"D", 3.0}));
}

TEST(GradeNumbers, AreReadStrictlyWithEitherDecimalMark) {
    // The whole text must be one number once outer blanks, no-break ones included, are cut. Words
    // that C number parsers accept, such as inf and nan, and hexadecimal forms are refused.
    const std::pair<std::string_view, std::optional<double>> texts[] = {
        {" 12,5\u00a0", 12.5},   {"1.5", 1.5},           {"-2e1", -20},         {"+3", 3},
        {"ABS", std::nullopt},   {"", std::nullopt},     {"inf", std::nullopt}, {"nan", std::nullopt},
        {"1,5,0", std::nullopt}, {"12 5", std::nullopt}, {"0x10", std::nullopt}};
    for (const auto& [text, number] : texts) EXPECT_EQ(parse_grade_number(text), number) << text;
}

TEST(ReportCodes, ReadsHeadingsFromTheRawPage) {
    // The blank after the heading word may be plain, an entity or a raw no-break space. ENT110
    // appears twice but is listed once, at its first place. The last heading has thirty blanks and
    // then a two-byte letter, and gives no code.
    const std::string page =
        "x Evaluation&nbsp;ENT110 y Rattrapage ENT110 Evaluation SIT130 Evaluation&#160;MTS110"
        " Rattrapage\u00a0ELP110 Evaluation -- Evaluation " +
        std::string(29, ' ') + "é";
    EXPECT_THAT(report_ue_codes(page), ElementsAre("ENT110", "SIT130", "MTS110", "ELP110"));

    const std::vector<std::string> codes{"ENT110", "X1", "SIT130"};
    EXPECT_THAT(codes_without_credits(codes, builtin_ects_map()), ElementsAre("X1"));
}

TEST(ReportCodes, HeadingsNeedTheirWordThenABlank) {
    // The word must open the text and be followed by a blank and the code. In the third case the
    // dash ends the attempt, and the later Rattrapage is not tried.
    const std::pair<std::string_view, std::optional<std::string>> headings[] = {
        {" Evaluation INF110 - Algo", "INF110"},
        {"Rattrapage\u00a0 RES110", "RES110"},
        {"Evaluation - Rattrapage ELE110", std::nullopt},
        {"EvaluationINF110", std::nullopt},
        {"Evaluation ", std::nullopt},
        {"Note INF110", std::nullopt}};
    for (const auto& [text, code] : headings) EXPECT_EQ(parse_ue_header(text), code) << text;
}

}  // namespace
}  // namespace kova::grades
