#include "comparison.hpp"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "server/children.hpp"

namespace kova::bench {
namespace {

// Comparisons arrive while the program's constants are being initialised, in no set order.
std::vector<std::string>& listing() {
    static std::vector<std::string> lines;
    return lines;
}

}  // namespace

bool compare(const Comparison& comparison, std::source_location caller) {
    const auto file = std::filesystem::path(caller.file_name()).filename().string();
    const auto& [title, measured, yardstick, at_most, counter] = comparison;
    listing().push_back(fmt::format("{}\t{}\t{}\t{}\t{}\t{}", file, title, measured, yardstick, at_most, counter));
    return true;
}

}  // namespace kova::bench

// The pages that the benchmarks parse are read in children of this program.
int main(int argc, char** argv) {
    if (const auto exit_code = kova::server::run_as_child(std::span(argv, argc))) return *exit_code;
    if (argc == 2 && std::string_view(argv[1]) == "--comparisons") {
        for (const auto& line : kova::bench::listing()) fmt::print("{}\n", line);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
