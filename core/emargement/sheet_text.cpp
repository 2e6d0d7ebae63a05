/*
 * Reads a sheet's header and course units out of its extracted text. `read_sheet_header` cuts the
 * text into rows of cells, looks up each label with `find_labelled_value`, then collects the
 * contract notice and the unit block. A value may be printed around its label, so the lookup leans
 * on `sheet_name_cell` to recognise names on the neighbouring lines. The cells are views, so the
 * text must outlive the rows, while the header returned owns its strings.
 */
#include "core/emargement/sheet_text.hpp"

#include <algorithm>
#include <array>

#include "core/emargement/sheet_files.hpp"
#include "platform/text.hpp"

namespace kova::emargement {
namespace {

constexpr std::size_t max_name_cell_characters = 40;
constexpr std::size_t min_code_bytes = 3;
constexpr std::string_view notice_start = "IMPORTANT";
constexpr std::string_view ue_block_end = "Possibilité de rassembler";

// Compared as prefixes in `sheet_name_cell`, so "NOM" also rules out a cell that goes on after the
// label.
constexpr auto header_labels =
    std::to_array<std::string_view>({"NOM", "PRENOM", "FORMATION", "TAF", "CAMPUS", "UE", "CODE UE"});

// Words of the sheet's own wording, which a name never holds.
constexpr auto sheet_words = std::to_array<std::string_view>(
    {"annee", "seance", "contrat", "feuille", "creneaux", "apprenant", "signature", "important", "apprenants",
     "emargement", "academique", "signatures", "intervenant", "possibilite", "apprentissage", "professionnalisation"});

bool is_name_letter(char32_t c) {
    return text::is_ascii_alpha(c) || (c >= 0xAA && text::is_alphabetic(c));
}

// Accepts the plain and the typographic apostrophe. A digit, a comma or a full stop is enough to
// rule a cell out.
bool is_name_character(char32_t c) {
    return is_name_letter(c) || c == ' ' || c == '\'' || c == '-' || c == U'\u2019';
}

// Compares whole words without accents, cutting the cell at anything but a letter: "contrat" is
// found in "contrat-type" but not in "contrats".
bool holds_sheet_word(std::string_view cell) {
    const std::string plain = text::strip_diacritics(cell);
    std::string word;
    const auto is_sheet_word = [&] { return std::ranges::find(sheet_words, word) != sheet_words.end(); };
    for (const char32_t c : text::Characters(plain)) {
        if (is_name_letter(c)) {
            text::append(word, c);
            continue;
        }
        if (is_sheet_word()) return true;
        word.clear();
    }
    // The last word has no separator after it, so it is tested here.
    return is_sheet_word();
}

// The length test comes first, so `front` is never called on an empty cell. "UE1" passes; "U1" is
// too short and "2AB" begins with a digit.
bool is_code_shaped(std::string_view cell) {
    return cell.size() >= min_code_bytes && text::is_ascii_upper(cell.front()) &&
           std::ranges::all_of(cell, [](char c) { return text::is_ascii_upper(c) || text::is_ascii_digit(c); });
}

bool is_notice(std::string_view cell) {
    return cell.starts_with(notice_start);
}

std::vector<std::string_view> non_empty_cells(const SheetRow& row) {
    std::vector<std::string_view> cells;
    std::ranges::copy_if(row, std::back_inserter(cells), [](std::string_view cell) { return !cell.empty(); });
    return cells;
}

std::string_view first_cell(const SheetRow& row) {
    return row.empty() ? std::string_view() : row.front();
}

// Needs both the heading row and the closing line after it. Without the closing line it gives no
// units, rather than taking the rest of the sheet for units.
std::vector<SheetUe> ue_block(std::span<const SheetRow> rows) {
    const auto head = std::ranges::find_if(
        rows, [](const SheetRow& row) { return row.size() >= 2 && row[0] == "UE" && row[1] == "CODE UE"; });
    if (head == rows.end() || std::next(head) == rows.end()) return {};
    const auto end = std::find_if(std::next(head), rows.end(),
                                  [](const SheetRow& row) { return first_cell(row).starts_with(ue_block_end); });
    if (end == rows.end()) return {};
    std::vector<SheetUe> lines;
    for (auto row = std::next(head); row != end; ++row) {
        if (auto line = parse_ue_row(*row)) lines.push_back(std::move(*line));
    }
    return lines;
}

// The whole text of the first notice cell, in reading order. A sheet without one gives an empty
// string, which does not make the header fail.
std::string contract_of(std::span<const SheetRow> rows) {
    for (const SheetRow& row : rows) {
        const auto notice = std::ranges::find_if(row, is_notice);
        if (notice != row.end()) return std::string(*notice);
    }
    return {};
}

}  // namespace

std::vector<SheetRow> sheet_text_rows(std::string_view text) {
    std::vector<SheetRow> rows;
    for (const std::string_view line : text::lines(text)) {
        SheetRow row;
        for (const std::string_view cell : text::split(line, "\t")) row.push_back(text::trim(cell));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Accepts an index past the end, so callers may ask for the line after the last one. They must
// still guard against going below zero themselves.
std::optional<std::string_view> sheet_name_cell(std::span<const SheetRow> rows, std::size_t index) {
    if (index >= rows.size()) return std::nullopt;
    const auto cells = non_empty_cells(rows[index]);
    if (cells.size() != 1) return std::nullopt;
    const std::string_view cell = cells.front();
    // Counted in characters, not bytes, so that accented letters don't shorten the limit.
    if (text::character_count(cell) > max_name_cell_characters) return std::nullopt;
    if (!std::ranges::all_of(text::Characters(cell), is_name_character)) return std::nullopt;
    if (std::ranges::any_of(header_labels, [&](std::string_view label) { return cell.starts_with(label); }))
        return std::nullopt;
    if (holds_sheet_word(cell)) return std::nullopt;
    return cell;
}

// Tries three places in turn: the cells to the right of the exact label, the text after the label
// in its own cell, then the names just above and below. So "NOM", TAB, "DUPONT" gives "DUPONT",
// "TAF Réseaux" gives "Réseaux", and the lines "Anne", "PRENOM", "Marie" give "Anne Marie".
std::optional<std::string> find_labelled_value(std::span<const SheetRow> rows, std::string_view label) {
    const auto begins_with_label = [&](const SheetRow& row) { return first_cell(row).starts_with(label); };
    const auto exact = std::ranges::find_if(rows, [&](const SheetRow& row) { return first_cell(row) == label; });
    const auto first_labelled = std::ranges::find_if(rows, begins_with_label);
    if (first_labelled == rows.end()) return std::nullopt;
    // A cell that is exactly the label wins over an earlier one that only begins with it, and its
    // row is the one whose neighbours are examined.
    const std::size_t label_row =
        static_cast<std::size_t>((exact != rows.end() ? exact : first_labelled) - rows.begin());

    std::string candidate;
    std::size_t distance = 1;
    if (exact != rows.end()) {
        // A notice may stand on the label's line; it is skipped so that it is not taken for the
        // value.
        const auto value = std::find_if(std::next(exact->begin()), exact->end(),
                                        [](std::string_view cell) { return !cell.empty() && !is_notice(cell); });
        if (value != exact->end()) candidate = *value;
    }
    if (candidate.empty()) {
        // Reads the first row that begins with the label, which may come before the exact one. The
        // prefix match guarantees that the cell is at least as long as the label.
        candidate = text::trim(first_cell(*first_labelled).substr(label.size()));
    }
    if (candidate.empty()) {
        // There is no line above the first row, and the unsigned subtraction below would wrap.
        if (label_row == 0) return std::nullopt;
        const auto upper = sheet_name_cell(rows, label_row - 1);
        const auto lower = sheet_name_cell(rows, label_row + 1);
        if (!upper || !lower) return std::nullopt;
        candidate = std::string(*upper) + " " + std::string(*lower);
        // The nearest lines are now part of the value, so the check for doubt moves one line out:
        // with the label on row 5, the value used rows 4 and 6, and rows 3 and 7 are examined.
        distance = 2;
    }
    // Names on both sides mean that the sheet printed its value around the label, not beside it.
    if (label_row >= distance && sheet_name_cell(rows, label_row - distance) &&
        sheet_name_cell(rows, label_row + distance))
        return std::nullopt;
    return candidate;
}

// A lone cell is a code if shaped like one, else a title. With more cells, the first is the title
// even when it looks like a code, and the second counts as the code only if shaped like one:
// "Réseaux", "n/a" keeps the title with an empty code. Further cells are ignored.
std::optional<SheetUe> parse_ue_row(const SheetRow& row) {
    const auto cells = non_empty_cells(row);
    if (cells.empty()) return std::nullopt;
    if (cells.size() == 1) {
        if (is_code_shaped(cells[0])) return SheetUe{.label = {}, .code = std::string(cells[0])};
        return SheetUe{.label = std::string(cells[0]), .code = {}};
    }
    return SheetUe{.label = std::string(cells[0]), .code = is_code_shaped(cells[1]) ? std::string(cells[1]) : ""};
}

std::optional<SheetHeader> read_sheet_header(std::string_view text) {
    const auto rows = sheet_text_rows(text);
    auto formation = find_labelled_value(rows, "FORMATION");
    auto campus = find_labelled_value(rows, "CAMPUS");
    // Formation and campus have a known form, so they decide first whether the text is a sheet at
    // all. The campus must equal a listed one exactly, capitals included.
    if (!formation || !campus || !is_printed_formation(*formation) ||
        std::ranges::find(sheet_campuses, *campus) == sheet_campuses.end())
        return std::nullopt;
    auto last_name = find_labelled_value(rows, "NOM");
    auto first_name = find_labelled_value(rows, "PRENOM");
    auto taf = find_labelled_value(rows, "TAF");
    if (!last_name || !first_name || !taf) return std::nullopt;
    // The contract and the units may be empty here; the five labelled fields may not.
    return SheetHeader{.last_name = std::move(*last_name),
                       .first_name = std::move(*first_name),
                       .formation = std::move(*formation),
                       .taf = std::move(*taf),
                       .campus = std::move(*campus),
                       .contract = contract_of(rows),
                       .ue = ue_block(rows)};
}

}  // namespace kova::emargement
