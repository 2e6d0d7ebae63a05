/*
 * Times the decoding of a stored timetable into typed records against Boost.JSON building a
 * generic tree from the same text. Both benchmarks get their input from one generator, which
 * writes it with the project's own JSON writer, and both parse the whole text anew in each round.
 */
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>
#include <fmt/core.h>

#include "comparison.hpp"
#include "platform/json/json.hpp"
#include "records/events.hpp"

namespace kova::bench {
namespace {

/// About 1 MB: a timetable as the cache holds it.
std::string stored_events() {
    std::vector<AgendaEvent> events;
    for (int index = 0; index < 2600; ++index) {
        events.push_back({.id = std::to_string(480'000 + index),
                          .title = fmt::format("Réseaux et systèmes répartis {}", index % 40),
                          .subtitle = index % 10 == 0 ? "Atelier \"conception\"" : "Groupe 2",
                          .start = "08:00",
                          .end = "10:45",
                          .location = fmt::format("KE-B{:02}-{:03} (salle de cours)", index % 9, index % 300),
                          .teachers = {"LE GOFF Marie-Hélène", "MARTIN Luc"},
                          .event_type = "Travaux dirigés",
                          .color = "#FFCC99",
                          .date = fmt::format("202610{:02}", index % 28 + 1),
                          .moodle_url = fmt::format("https://moodle.norvane.example/course/view.php?id={}", index % 40),
                          .ue_code = "RESEAU",
                          .learners = {"FISE A2 Kerlo groupe 2"}});
    }
    return json::write(events);
}

void decode_records(benchmark::State& state) {
    const std::string text = stored_events();
    for ([[maybe_unused]] auto round : state) {
        benchmark::DoNotOptimize(json::read<std::vector<AgendaEvent>>(text).value().size());
    }
    // Reports the input's real length beside the time, since it changes whenever the records or
    // the writer do.
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(decode_records);

void build_boost_json_tree(benchmark::State& state) {
    const std::string text = stored_events();
    for ([[maybe_unused]] auto round : state) benchmark::DoNotOptimize(boost::json::parse(text).as_array().size());
}
BENCHMARK(build_boost_json_tree);

// A limit of 1.0 means that filling the records may take no longer than building the tree.
const bool decoding_compared = compare({"Decoding 1 MB of records", "decode_records", "build_boost_json_tree", 1.0});

}  // namespace
}  // namespace kova::bench
