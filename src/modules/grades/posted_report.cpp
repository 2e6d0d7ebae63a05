#include "modules/grades/posted_report.hpp"

#include <charconv>
#include <cstdlib>
#include <new>
#include <string>

#include <fmt/core.h>

#include "core/grades/credit_table.hpp"
#include "core/grades/report.hpp"
#include "platform/html.hpp"
#include "platform/json/json.hpp"
#include "platform/log.hpp"
#include "platform/process.hpp"

namespace kova::grades {
namespace {

using namespace std::chrono_literals;

constexpr log::Target logger{"kova::modules::grades"};

// A student's report takes some tens of kilobytes. The child refuses a longer page before it parses anything: the
// parser's work grows with the page's size too, up to 1.4 s for the costliest 6 MiB.
constexpr std::size_t max_page_bytes = std::size_t{6} << 20;
// The largest report that a student can post takes the parser about 100 MiB.
constexpr std::size_t child_memory_growth = std::size_t{512} << 20;
// A student's report has some tens of units, and takes some tens of kilobytes as JSON: a report beyond either bound
// is no student's, and would only fill the store.
constexpr std::size_t max_report_units = 200;
constexpr std::size_t max_report_bytes = std::size_t{128} << 10;
// Only a machine stalled for far longer than the child's processor time could reach this.
constexpr auto child_time_limit = 120s;

constexpr int unreadable_exit = 3;
constexpr int too_large_exit = 4;

std::optional<std::chrono::milliseconds> milliseconds_in(std::string_view text) {
    std::chrono::milliseconds::rep count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count <= 0) return std::nullopt;
    return std::chrono::milliseconds(count);
}

}  // namespace

std::expected<GradesReport, PostedReportFailure> read_posted_report(std::string_view page,
                                                                    std::chrono::milliseconds processor_time) {
    const auto program = process::own_executable();
    if (!program) return std::unexpected(PostedReportFailure::not_read);
    const auto finished =
        process::run(*program, {std::string(read_posted_report_argument), fmt::format("{}", processor_time.count())},
                     page, child_time_limit, max_report_bytes);
    if (!finished) {
        if (finished.error() == process::ChildFailure::output_too_large) {
            return std::unexpected(PostedReportFailure::too_large);
        }
        logger.warn("grades: posted report not read", {{"reason", process::name_of(finished.error())}});
        return std::unexpected(PostedReportFailure::not_read);
    }
    // A signal, the processor's limit among them, or the allocator's refusal: the page's doing.
    if (finished->exit_code == too_large_exit) return std::unexpected(PostedReportFailure::too_large);
    if (finished->exit_code != EXIT_SUCCESS) return std::unexpected(PostedReportFailure::unreadable);
    auto report = json::read<GradesReport>(finished->output);
    if (!report) return std::unexpected(PostedReportFailure::unreadable);
    return std::move(*report);
}

int run_read_posted_report(std::span<const char* const> arguments) {
    std::set_new_handler([] { std::_Exit(unreadable_exit); });
    const auto processor_time = arguments.size() == 1 ? milliseconds_in(arguments[0]) : std::nullopt;
    if (!processor_time || !process::limit_memory_growth(child_memory_growth) ||
        !process::limit_processor_time(*processor_time)) {
        return EXIT_FAILURE;
    }
    html::read_pages_in_this_bounded_process();
    const auto page = process::read_standard_input(max_page_bytes);
    if (!page) return EXIT_FAILURE;
    // A posted report has no way to the school's credits, and does without them.
    const auto report = parse_grades_page(*page, builtin_ects_map());
    if (!report) return unreadable_exit;
    const std::string written = json::write(*report);
    if (report->ues.size() > max_report_units || written.size() > max_report_bytes) return too_large_exit;
    return process::write_standard_output(written) ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace kova::grades
