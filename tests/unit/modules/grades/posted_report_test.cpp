#include "modules/grades/posted_report.hpp"

#include <string>

#include <gmock/gmock.h>

namespace kova::grades {
namespace {

using namespace std::chrono_literals;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(PostedReport, IsReadInAChildWithTheBuiltInCredits) {
    const auto report = read_posted_report(
        "<html><body>RELEVE DE NOTES PROVISOIRE Camille Etudiant<table>"
        R"(<tr><td class="a136c">Evaluation ENT210 - Unité</td></tr>)"
        R"(<tr><td class="a145c">Examen<td>1<td class="a153c">2<td class="a157c">14,5</td></tr>)"
        "</table></body></html>");
    ASSERT_TRUE(report);
    ASSERT_EQ(report->ues.size(), 1U);
    EXPECT_EQ(report->ues[0].ue_code, "ENT210");
    EXPECT_EQ(report->ues[0].ects, 8);
    EXPECT_EQ(report->student_name, "Camille");
}

TEST(PostedReport, TheChildsProcessorTimeStopsAPageThatLoopsWithoutAllocating) {
    // For each character, the parser looks through its open elements for the formatting element: some tens of
    // millions of steps, which allocate nothing.
    const std::string page = repeated("<div>", 2000) + "<b>" + std::string(8000, 'x');
    const auto stopped = read_posted_report(page, 1ms);
    ASSERT_FALSE(stopped) << "read within a millisecond";
    EXPECT_EQ(stopped.error(), PostedReportFailure::unreadable);
    EXPECT_TRUE(read_posted_report(page)) << "the same page, given the time, is read";
}

TEST(PostedReport, APageLargerThanAnyReportIsRefused) {
    EXPECT_TRUE(read_posted_report(std::string(std::size_t{6} << 20, 'x')));
    const auto refused = read_posted_report(std::string((std::size_t{6} << 20) + 1, 'x'));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), PostedReportFailure::unreadable);
}

TEST(PostedReport, APageThatTakesTheParserMoreMemoryThanTheChildMayIsRefused) {
    // Two million empty links, just under the longest page taken: the parser makes a node for each, some 700 MiB in
    // all, and a report of no unit would come of it.
    const auto refused = read_posted_report(repeated("<a>", 2'000'000));
    ASSERT_FALSE(refused) << "read by a child that may map all it likes";
    EXPECT_EQ(refused.error(), PostedReportFailure::unreadable);
    EXPECT_TRUE(read_posted_report(repeated("<a>", 200'000))) << "a tenth of it is read";
}

}  // namespace
}  // namespace kova::grades
