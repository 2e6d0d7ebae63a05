#include "modules/emargement/extraction.hpp"

#include <chrono>
#include <cstdio>
#include <exception>

#include <unistd.h>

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

std::optional<std::string> read_standard_input() {
    std::string bytes;
    char chunk[64 * 1024];
    while (true) {
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return bytes;
        bytes.append(chunk, static_cast<std::size_t>(count));
        if (bytes.size() > max_pdf_bytes) return std::nullopt;
    }
}

bool write_standard_output(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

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
    const auto pdf = read_standard_input();
    if (!pdf) return EXIT_FAILURE;
    const auto text = pdf_to_text(*pdf);
    if (!text || !write_standard_output(*text)) return EXIT_FAILURE;
    return EXIT_SUCCESS;
}

}  // namespace kova::emargement
