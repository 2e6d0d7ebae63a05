/*
 * Times the parsing of a generated grade report against bare gumbo on the same page, and against
 * itself on a page with ten times the units. Each benchmark builds its page before the loop, so
 * only parsing is timed.
 */
#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/core.h>
#include <gumbo.h>

#include "comparison.hpp"
#include "core/grades/report.hpp"

namespace kova::bench {
namespace {

constexpr int evaluations_per_unit = 4;

std::string unit_rows(int unit) {
    auto rows = fmt::format(R"(<TR><TD class="a136c" colspan=4><SPAN>Evaluation UE{}0 - Unité d'enseignement</SPAN>
</TD></TR>)",
                            unit);
    for (int row = 0; row < evaluations_per_unit; ++row) {
        // Cells are left unclosed, which an HTML parser has to repair by itself. Marks run from
        // 8,25 to 19,25 and then wrap: unit 11 gives 19,25 in row 0 and 8,25 in row 1.
        rows += fmt::format(R"(<TR><TD class="a145c">Épreuve {}<TD class="a149c">{}<TD class="a153c">1,5
<TD class="a157c"><DIV>{},25</DIV></TR>
)",
                            row, row + 1, 8 + (unit + row) % 12);
    }
    return rows;
}

/// A report of that many units, in the nested tables of the report viewer's export.
std::string report_page(const benchmark::State& state) {
    std::string page = R"(<HTML><BODY><DIV id="oReportDiv"><TABLE><TR><TD id="oReportCell"><TABLE>
<TR><TD class="a5c">RELEVE DE NOTES PROVISOIRE</TD></TR><TR><TD class="a9c">Camille LE GUÉRIN</TD></TR>
<TR><TD class="a12">Etudiant : 42</TR><TR><TD><TABLE class="a130">)";
    for (int unit = 0; unit < state.range(0); ++unit) page += unit_rows(unit);
    return page + "</TABLE></TD></TR></TABLE></TD></TR></TABLE></DIV></BODY></HTML>";
}

void parse_report(benchmark::State& state) {
    const auto page = report_page(state);
    const grades::CreditMap credits;
    for ([[maybe_unused]] auto round : state) {
        benchmark::DoNotOptimize(grades::parse_grades_page(page, credits).value().ues.at(0));
    }
}
// The page is parsed in a child, so the time that counts is the wall clock's.
BENCHMARK(parse_report)->Arg(40)->Arg(400)->UseRealTime();

void parse_report_with_gumbo(benchmark::State& state) {
    const auto page = report_page(state);
    for ([[maybe_unused]] auto round : state) gumbo_destroy_output(&kGumboDefaultOptions, gumbo_parse(page.c_str()));
}
// Only the 40-unit comparison needs this yardstick, so it has no larger size.
BENCHMARK(parse_report_with_gumbo)->Arg(40)->UseRealTime();

// `UseRealTime` appends "/real_time" to a benchmark's name, so the names given here must end with
// it too.
const bool parser_compared = compare(
    {"Parsing a 40-unit grade report", "parse_report/40/real_time", "parse_report_with_gumbo/40/real_time", 1.5});
const bool growth_compared =
    compare({"Parsing ten times that report", "parse_report/400/real_time", "parse_report/40/real_time", 12});

}  // namespace
}  // namespace kova::bench
