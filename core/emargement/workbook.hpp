#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/emargement/fill_error.hpp"
#include "core/emargement/sheet_rows.hpp"
#include "core/emargement/signature_image.hpp"
#include "records/sheets.hpp"

namespace kova::emargement {

constexpr std::string_view workbook_content_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

/// What a week's sheet shows. It only refers to the caller's data.
struct SheetFill {
    const StudentSheet& sheet;
    std::span<const SheetUeRow> ue_rows;
    std::string_view monday;
    std::string_view friday;
    std::span<const SheetSlotRow> slots;
    /// One for each slot, or none for a sheet to sign by hand.
    std::span<const SignatureImage> signatures;
    std::uint32_t week = 0;
    std::uint32_t total_minutes = 0;
};

struct FilledWorkbook {
    std::string bytes;
    /// The course-unit block has nine rows.
    std::size_t ue_rows_left_out = 0;
    /// Slot rows beyond the template's 28.
    std::size_t rows_added = 0;
};

/// `sheet` with the cell `reference` holding `value` as text, and the style `style` when one is given. The cell must
/// exist in the sheet; nothing in `value` can break the XML.
[[nodiscard]] FillResult<std::string> set_sheet_cell(std::string_view sheet, std::string_view reference,
                                                     std::string_view value,
                                                     std::optional<std::string_view> style = std::nullopt);

/// Fills a copy of the template in assets/workbook. The same input gives the same bytes, and no text can damage the
/// workbook. Signatures go into the student's column only, under a note that says they were put there digitally.
[[nodiscard]] FillResult<FilledWorkbook> write_sheet_xlsx(const SheetFill& fill);

}  // namespace kova::emargement
