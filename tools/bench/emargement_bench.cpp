/*
 * Times two parts of the attendance sheet code: matching a year of events to course units, and
 * writing the workbook. Inputs are generated once per benchmark, outside the timed loop, from
 * index arithmetic, so every run sees the same data. The weeks view is held against itself at a
 * tenth of the events, and the workbook against recompressing its own template.
 */
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include "assets/embedded.hpp"
#include "comparison.hpp"
#include "core/emargement/pairings.hpp"
#include "core/emargement/week_rows.hpp"
#include "core/emargement/workbook.hpp"
#include "platform/zip.hpp"

namespace kova::bench {
namespace {

using namespace emargement;

constexpr std::size_t weeks_in_year = 40;
constexpr std::size_t shared_answer_count = 4000;
constexpr std::size_t titles = 60;

std::vector<SheetUe> sheet_units() {
    std::vector<SheetUe> units;
    for (std::size_t unit = 0; unit < 12; ++unit)
        units.push_back({fmt::format("Matière {}", unit), fmt::format("UE{}", unit)});
    return units;
}

// `count` events spread over forty weeks, five days a week, with titles that the sheet partly knows.
std::vector<AgendaEvent> year_of(std::size_t count) {
    std::vector<AgendaEvent> year;
    for (std::size_t index = 0; index < count; ++index) {
        AgendaEvent event;
        // Spreads the events evenly over 280 days, which are then cut into months of 28 days so
        // that every date exists. With 1,500 events, index 750 falls on day 140, which gives month
        // 6 and day 1, or 20260601.
        const std::size_t day = index * weeks_in_year * 7 / count;
        event.date = fmt::format("2026{:02}{:02}", 1 + day / 28 % 12, 1 + day % 28);
        // Both sizes hold the same 44 distinct titles, four with "Matière" and forty with
        // "Atelier", so only the number of events grows between them.
        event.title = index % 3 == 0 ? fmt::format("Matière {} TD{}", index % 12, index % 4)
                                     : fmt::format("Atelier {}", index % titles);
        event.start = fmt::format("{:02}:00", 8 + index % 9);
        event.end = fmt::format("{:02}:30", 8 + index % 9);
        event.teachers = {"A. Martin"};
        year.push_back(std::move(event));
    }
    return year;
}

std::vector<AnswerEntry> classmates_answers() {
    std::vector<AnswerEntry> entries;
    for (std::size_t index = 0; index < shared_answer_count; ++index) {
        // Since 12 divides 60, a title gets the same code in every entry: "Atelier 13" is paired
        // with UE1 at index 13 and again at 73. Each title has 66 or 67 entries.
        entries.push_back({fmt::format("Atelier {}", index % titles), fmt::format("UE{}", index % 12),
                           fmt::format("{:024x}", index), index % 7 == 0});
    }
    return entries;
}

void weeks_view(benchmark::State& state) {
    const auto year = year_of(static_cast<std::size_t>(state.range(0)));
    const auto units = sheet_units();
    const auto entries = classmates_answers();
    const std::vector<TitlePairing> own = {{"Atelier 1", "UE1"}, {"Atelier 2", ""}};
    for ([[maybe_unused]] auto round : state) {
        // The tally is timed too. Its 4,000 entries are the same at both sizes, a fixed cost in
        // each round.
        const auto shared = tally_shared_answers(entries);
        const auto effective = effective_pairings(own, shared, units);
        benchmark::DoNotOptimize(week_rows(year, units, effective, "20260601"));
        benchmark::DoNotOptimize(match_sheet_ues(year, units, own, shared, std::string_view("20260105")));
    }
}
BENCHMARK(weeks_view)->Arg(1500)->Arg(15000);

// Growth in step with the input would give a ratio of 10, so 12 leaves a fifth to spare, while
// quadratic growth would come near 100.
const bool weeks_compared =
    compare({"The weeks view, ten times as many events", "weeks_view/15000", "weeks_view/1500", 12});

void fill_workbook(benchmark::State& state) {
    StudentSheet sheet;
    sheet.header = {"LE GUÉRIN", "Camille", "FISE A2", "RESO", "KERLO", "IMPORTANT", {}};
    const std::vector<SheetUeRow> units(9, {"Réseaux et protocoles", "RES110"});
    const std::vector<SheetSlotRow> slots(28, {"10/03/2026", "RES110", "08:00", "10:00", "A. Martin +1", 105, 15});
    for ([[maybe_unused]] auto round : state) {
        benchmark::DoNotOptimize(write_sheet_xlsx({sheet, units, "10/03/2026", "14/03/2026", slots, {}, 11, 2940}));
    }
}
BENCHMARK(fill_workbook);

// The yardstick: writing the template's entries again, as they are, into a new archive.
void deflate_template(benchmark::State& state) {
    const auto file = std::ranges::find(embedded_assets(), "sheet_template.xlsx", &EmbeddedFile::name);
    const auto archive = zip::Reader::open(file->bytes).value();
    std::vector<std::pair<zip::Entry, std::string>> entries;
    // Entries are unpacked before the timing starts, so the loop pays for writing alone.
    for (const auto& entry : archive.entries()) entries.emplace_back(entry, archive.read(entry.name).value());
    for ([[maybe_unused]] auto round : state) {
        zip::Writer writer;
        // PNG data is already deflated, so those entries get a different flag from the rest.
        for (const auto& [entry, bytes] : entries) writer.add({entry.name, !entry.name.ends_with(".png")}, bytes);
        benchmark::DoNotOptimize(std::move(writer).finish());
    }
}
BENCHMARK(deflate_template);

const bool filling_compared = compare({"Filling a 28-row workbook", "fill_workbook", "deflate_template", 3});

}  // namespace
}  // namespace kova::bench
