/*
 * Times the parsing of a generated week page against bare gumbo on the same markup, and against
 * itself on a page ten times as large. The generator adds grid rows until the page reaches the
 * size asked for, before the timing starts.
 */
#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/core.h>
#include <gumbo.h>

#include "comparison.hpp"
#include "core/agenda/week_page.hpp"

namespace kova::bench {
namespace {

std::string grid_row(int row) {
    auto markup = fmt::format(R"(<TR><TD bgcolor="#DDDDDD" nowrap><font size=1>{:02}h00</font></TD>)", 7 + row % 14);
    for (int day = 0; day < 7; ++day) {
        // One cell in three holds an event: days 0, 3 and 6 in row 0, then days 2 and 5 in row 1.
        // The first cell of the page is therefore an event, and `parse_week` can ask for
        // `events.at(0)`.
        if ((row + day) % 3 != 0) {
            markup +=
                R"html(<TD bgcolor="#EDEDED" onDblClick="NouEve('20261012')"><img src="/pixel.gif" height=38></TD>)html";
            continue;
        }
        // The id is unique across the page, and the day completes the date: day 3 gives 20261013.
        markup += fmt::format(R"html(<TD bgcolor="#99CCFF" valign=top><IMG src="/loupe.gif" alt="Détail : Cours"
            onMouseOver="DetEve('{}','USR42','2026101{}')"><font size=1><B>Réseaux et systèmes - TD 1</B></font></TD>)html",
                              row * 7 + day, day);
    }
    return markup + "</TR>\n";
}

/// A grid in the two tables of the portal's frame.
std::string week_page(const benchmark::State& state) {
    // The argument counts thousands of bytes. The page ends up slightly larger, by part of a row
    // and the closing tags.
    const auto bytes = static_cast<std::size_t>(state.range(0)) * 1000;
    std::string page = "<html><body><table><tr><td><table><tr><td><table>";
    for (int row = 0; page.size() < bytes; ++row) page += grid_row(row);
    return page + "</table></table></table></body></html>";
}

void parse_week(benchmark::State& state) {
    const auto page = week_page(state);
    for ([[maybe_unused]] auto round : state) {
        benchmark::DoNotOptimize(agenda::parse_agenda_week(page).value().events.at(0));
    }
}
// The page is parsed in a child, so the time that counts is the wall clock's.
BENCHMARK(parse_week)->Arg(100)->Arg(1000)->UseRealTime();

void parse_with_gumbo(benchmark::State& state) {
    const auto page = week_page(state);
    for ([[maybe_unused]] auto round : state) gumbo_destroy_output(&kGumboDefaultOptions, gumbo_parse(page.c_str()));
}
BENCHMARK(parse_with_gumbo)->Arg(100)->UseRealTime();

const bool parser_compared =
    compare({"Parsing a week page of 100 kB", "parse_week/100/real_time", "parse_with_gumbo/100/real_time", 1.5});
const bool growth_compared =
    compare({"Parsing ten times that page", "parse_week/1000/real_time", "parse_week/100/real_time", 12});

}  // namespace
}  // namespace kova::bench
