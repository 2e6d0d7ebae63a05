#include "extract_sheet.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace kova::shell {
namespace {

std::optional<std::string> read_standard_input() {
    std::string bytes;
    char buffer[1 << 16];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, stdin)) bytes.append(buffer, count);
    if (std::ferror(stdin) != 0) return std::nullopt;
    return bytes;
}

/// Attendance sheets, which bring the PDF reader, are not part of the program yet: until then no sheet gives text.
std::optional<std::string> sheet_text(const std::string& /*pdf*/) {
    return std::nullopt;
}

}  // namespace

void run_extract_sheet() {
    const auto pdf = read_standard_input();
    if (!pdf) std::_Exit(EXIT_FAILURE);
    const auto text = sheet_text(*pdf);
    if (!text) std::_Exit(EXIT_FAILURE);
    const bool written = std::fwrite(text->data(), 1, text->size(), stdout) == text->size() && std::fflush(stdout) == 0;
    std::_Exit(written ? EXIT_SUCCESS : EXIT_FAILURE);
}

}  // namespace kova::shell
