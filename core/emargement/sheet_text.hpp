#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/sheets.hpp"

/// Reading the text that the extraction child takes from a sheet's PDF: one line for each printed line, with a TAB
/// between spans that a wide gap separates.
namespace kova::emargement {

/// The cells of one line, trimmed. They point into the text.
using SheetRow = std::vector<std::string_view>;

/// One row for each line, one cell for each piece between TABs, empty cells kept in their column.
[[nodiscard]] std::vector<SheetRow> sheet_text_rows(std::string_view text);

/// The header and the course-unit block. Empty unless every field is found, with a formation and a campus in the form
/// that sheets print.
[[nodiscard]] std::optional<SheetHeader> read_sheet_header(std::string_view text);

/// The value of a label: beside it on its line, in its own cell, or split over the lines just above and below.
/// Empty when nothing is found, or when name-like lines on both sides make the choice doubtful.
[[nodiscard]] std::optional<std::string> find_labelled_value(std::span<const SheetRow> rows, std::string_view label);

/// The row's only non-empty cell, when it reads like (a part of) a person's name.
[[nodiscard]] std::optional<std::string_view> sheet_name_cell(std::span<const SheetRow> rows, std::size_t index);

/// One line of the course-unit block: a title and a code, either of which may be missing.
[[nodiscard]] std::optional<SheetUe> parse_ue_row(const SheetRow& row);

}  // namespace kova::emargement
