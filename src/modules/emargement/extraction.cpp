#include "modules/emargement/extraction.hpp"

#include <chrono>
#include <cstdlib>
#include <exception>

#include "core/emargement/sheet_lines.hpp"
#include "platform/pdf.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"

namespace kova::emargement {
namespace {

using namespace std::chrono_literals;

constexpr auto child_time_limit = 20s;
constexpr std::size_t max_text_bytes = 8 * 1024 * 1024;
// The server sends at most a sheet's 8 MiB; more on standard input is no sheet.
constexpr std::size_t max_pdf_bytes = 8 * 1024 * 1024;
// Reading a real sheet takes some tens of megabytes; a few kilobytes of a hostile one can ask for gigabytes.
constexpr std::size_t child_memory_growth = std::size_t{512} << 20;

}  // namespace

std::optional<std::string> extract_sheet_text(std::string_view pdf) {
    const auto program = process::own_executable();
    if (!program) return std::nullopt;
    auto finished =
        process::run(*program, {std::string(extract_sheet_argument)}, pdf, child_time_limit, max_text_bytes);
    if (!finished || finished->exit_code != 0) return std::nullopt;
    if (!text::is_valid_utf8(finished->output) || text::is_blank(finished->output)) return std::nullopt;
    return std::move(finished->output);
}

std::optional<std::string> pdf_to_text(std::string_view pdf) try {
    const auto glyphs = pdf::first_page_glyphs(pdf);
    if (!glyphs) return std::nullopt;
    return page_text(*glyphs);
} catch (const std::exception&) {
    return std::nullopt;
}

int run_extract_sheet() {
    if (!process::limit_memory_growth(child_memory_growth)) return EXIT_FAILURE;
    const auto pdf = process::read_standard_input(max_pdf_bytes);
    if (!pdf) return EXIT_FAILURE;
    const auto text = pdf_to_text(*pdf);
    if (!text || !process::write_standard_output(*text)) return EXIT_FAILURE;
    return EXIT_SUCCESS;
}

}  // namespace kova::emargement
