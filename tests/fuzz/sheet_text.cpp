// The text that the extraction child takes from an attendance sheet, and the glyphs it reads that text from: each
// line "x y width text" is one glyph.
#include "core/emargement/sheet_text.hpp"

#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "core/emargement/sheet_lines.hpp"
#include "platform/text.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace kova::fuzz {
namespace {

// Reads a sheet's text as rows, names, labels and header. The cells and names are views, so each
// must point into `text` itself and not into a temporary.
void read_text(std::string_view text) {
    const auto rows = emargement::sheet_text_rows(text);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        for (const std::string_view cell : rows[index]) {
            if (!lies_within(cell, text)) throw std::logic_error("a cell lies outside the text");
        }
        if (const auto name = emargement::sheet_name_cell(rows, index); name && !lies_within(*name, text)) {
            throw std::logic_error("a name lies outside the text");
        }
        std::ignore = emargement::parse_ue_row(rows[index]);
    }
    // One index past the last row, which is 0 when there are no rows, must be accepted as well.
    std::ignore = emargement::sheet_name_cell(rows, rows.size());
    for (const std::string_view label : {"NOM", "PRENOM", "FORMATION", "TAF", "CAMPUS", ""}) {
        std::ignore = emargement::find_labelled_value(rows, label);
    }
    std::ignore = emargement::read_sheet_header(text);
}

// Lines with fewer than four fields, or with a coordinate that is not a number, are skipped, so
// the list may be shorter than the input.
std::vector<pdf::Glyph> glyphs_of(std::string_view input) {
    std::vector<pdf::Glyph> glyphs;
    for (const std::string_view line : text::lines(input)) {
        const auto fields = text::split(line, " ");
        if (fields.size() < 4) continue;
        const auto x = text::parse<double>(fields[0]);
        const auto y = text::parse<double>(fields[1]);
        const auto width = text::parse<double>(fields[2]);
        if (!x || !y || !width) continue;
        // The three added characters are the spaces after the numbers: "10 20 5 A B" gives 2 + 2 +
        // 1 + 3 = 8, and the glyph's text is "A B", its own space kept.
        const std::size_t start = fields[0].size() + fields[1].size() + fields[2].size() + 3;
        glyphs.push_back({.text = std::string(line.substr(start)), .x = *x, .y = *y, .width = *width});
    }
    return glyphs;
}

}  // namespace
}  // namespace kova::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view input = fuzz::as_text(data, size);
    fuzz::read_text(input);
    const auto glyphs = fuzz::glyphs_of(input);
    if (const auto page = emargement::page_text(glyphs)) {
        // A line needs at least one glyph, so three glyphs may give three lines at most.
        if (text::lines(*page).size() > glyphs.size()) throw std::logic_error("more lines than glyphs");
        for (const std::string_view line : text::lines(*page)) {
            if (text::is_blank(line)) throw std::logic_error("a blank line is kept");
        }
        // The text built from glyphs goes through the same checks as the raw input.
        fuzz::read_text(*page);
    }
    return 0;
}
