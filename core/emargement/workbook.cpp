/*
 * Fills the embedded spreadsheet template by editing the XML text of its parts, then packs them
 * into a new archive. `write_sheet_xlsx` runs the steps in a fixed order: read the sheet, add rows
 * if the slots need them, fill the cells, stretch the print area, place the signatures, write the
 * archive. Cell writes all go through `set_sheet_cell`, which replaces existing cells and never
 * creates one, so rows must be added before they are filled. Any failure ends the work with a
 * `SheetFillError`, and no partial workbook is returned.
 */
#include "core/emargement/workbook.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "assets/embedded.hpp"
#include "core/emargement/drawing.hpp"
#include "platform/text.hpp"
#include "platform/zip.hpp"

namespace kova::emargement {
namespace {

constexpr std::string_view template_name = "sheet_template.xlsx";
constexpr std::string_view sheet_entry = "xl/worksheets/sheet1.xml";
constexpr std::string_view workbook_entry = "xl/workbook.xml";
constexpr std::string_view sheet_relationships_entry = "xl/worksheets/_rels/sheet1.xml.rels";
constexpr std::string_view content_types_entry = "[Content_Types].xml";
// Searched for literally in the workbook part, so it has to match the template's own text for the
// replacement to take effect.
constexpr std::string_view print_area = "$A$2:$K$51";
constexpr std::string_view dimension_start = "<dimension ref=\"";

// These three values depend on each other: 28 slot rows from row 24 end at row 24 + 28 - 1 = 51. A
// template with another layout needs all of them changed together, and the print area too.
constexpr std::size_t template_slot_rows = 28;
constexpr std::size_t first_slot_row = 24;
constexpr std::size_t last_template_row = 51;
// Nine rows from row 12 cover rows 12 to 20, which ends above the first slot row.
constexpr std::size_t ue_block_rows = 9;
constexpr std::size_t first_ue_row = 12;
// Cells to renumber when a row is copied. The last letter matches the N of the dimension written
// by `lengthen_table`.
constexpr std::string_view copied_columns = "ABCDEFGHIJKLMN";

using Text = FillResult<std::string>;

SheetFillError missing(std::string reference) {
    return {SheetFillError::MissingCell{std::move(reference)}};
}

// What XML 1.0 cannot hold goes: most controls, and the two non-characters at the end of the first plane.
std::string escape_cell_text(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    // Goes by whole characters, not bytes: the range 0x7F to 0x9F would otherwise hit the inner
    // bytes of accented letters.
    for (const char32_t c : text::Characters(value)) {
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF)
            continue;
        // Quotes stay as they are, because the result is placed in element text and not in an
        // attribute.
        if (c == '&') {
            escaped += "&amp;";
        } else if (c == '<') {
            escaped += "&lt;";
        } else if (c == '>') {
            escaped += "&gt;";
        } else {
            text::append(escaped, c);
        }
    }
    return escaped;
}

Text read_template_entry(const zip::Reader& archive, std::string_view name) {
    auto bytes = archive.read(name);
    // A part that is absent, unreadable or not UTF-8 gives the same template error, so the callers
    // can edit the result as text.
    if (!bytes || !text::is_valid_utf8(*bytes)) return std::unexpected(SheetFillError{SheetFillError::Template{}});
    return std::move(*bytes);
}

// Renumbers the row and its cells in columns A to N, so B51 becomes B52 when going from 51 to 52.
// The closing quote in the pattern makes the whole reference match. Styles and the rest of the row
// are kept.
std::string copy_row_as(std::string_view row, std::size_t from, std::size_t to) {
    std::string copy(row);
    const std::string opening = fmt::format("<row r=\"{}\"", from);
    if (const auto at = copy.find(opening); at != std::string::npos)
        copy.replace(at, opening.size(), fmt::format("<row r=\"{}\"", to));
    for (const char column : copied_columns) {
        copy = text::replace_all(copy, fmt::format("r=\"{}{}\"", column, from), fmt::format("r=\"{}{}\"", column, to));
    }
    return copy;
}

// Expects `last` to be above 51. The template's last row serves as the model, so this has to run
// before the cells are filled, or the copies would repeat a slot's values. With 30 slots `last` is
// 53, and rows 52 and 53 are added.
FillResult<void> lengthen_table(std::string& sheet, std::size_t last) {
    const std::string opening = fmt::format("<row r=\"{}\"", last_template_row);
    const auto start = sheet.find(opening);
    // A failed first search passes its `npos` on, so one check below covers both.
    const auto end = start == std::string::npos ? start : sheet.find("</row>", start);
    if (end == std::string::npos) return std::unexpected(missing(fmt::format("row {}", last_template_row)));
    const std::string row = sheet.substr(start, end + std::string_view("</row>").size() - start);
    std::string added;
    for (std::size_t number = last_template_row + 1; number <= last; ++number)
        added += copy_row_as(row, last_template_row, number);
    // The copies go in just before the end of the row data, in ascending order, as the sheet
    // format expects of its rows.
    const auto data_end = sheet.find("</sheetData>");
    if (data_end == std::string::npos) return std::unexpected(missing(fmt::format("row {}", last_template_row)));
    sheet.insert(data_end, added);

    // The dimension states the range of cells in use. A sheet without one is left as it is, since
    // the format makes that element optional.
    const auto dimension = sheet.find(dimension_start);
    const auto dimension_end = dimension == std::string::npos ? dimension : sheet.find("/>", dimension);
    if (dimension_end != std::string::npos)
        sheet.replace(dimension, dimension_end + 2 - dimension, fmt::format("<dimension ref=\"B1:N{}\"/>", last));
    return {};
}

/// Puts a value in a cell of the sheet, in place.
FillResult<void> put_cell(std::string& sheet, std::string_view reference, std::string_view value) {
    // The sheet is replaced only once the new text is complete, so a missing cell leaves it as it
    // was before this call.
    auto filled = set_sheet_cell(sheet, reference, value);
    if (!filled) return std::unexpected(filled.error());
    sheet = std::move(*filled);
    return {};
}

// Column 'B' and row 12 make the reference "B12".
FillResult<void> put_cell(std::string& sheet, char column, std::size_t row, std::string_view value) {
    return put_cell(sheet, fmt::format("{}{}", column, row), value);
}

FillResult<void> fill_header(std::string& sheet, const SheetFill& fill) {
    const SheetHeader& header = fill.sheet.header;
    // The pairs own their strings, because several values are made on the spot. Numbers are
    // written as text cells too.
    const std::array<std::pair<std::string_view, std::string>, 10> cells = {{
        {"C3", header.last_name},
        {"C4", header.first_name},
        {"C5", header.formation},
        {"C6", header.taf},
        {"C7", header.campus},
        {"E4", header.contract},
        {"C9", std::string(fill.monday)},
        {"E9", std::string(fill.friday)},
        {"G9", std::to_string(fill.week)},
        {"J9", format_minutes(fill.total_minutes)},
    }};
    for (const auto& [reference, value] : cells) {
        if (auto done = put_cell(sheet, reference, value); !done) return done;
    }
    return {};
}

/// The block's nine rows are all written, empty past the last unit; units past the ninth are left out.
FillResult<void> fill_course_units(std::string& sheet, std::span<const SheetUeRow> units) {
    for (std::size_t index = 0; index < ue_block_rows; ++index) {
        // Past the last unit the pointer is null and both cells are written empty, which clears
        // whatever the template holds there.
        const SheetUeRow* unit = index < units.size() ? &units[index] : nullptr;
        for (const auto& [column, value] : {std::pair{'B', unit ? std::string_view(unit->title) : ""},
                                            std::pair{'G', unit ? std::string_view(unit->code) : ""}}) {
            if (auto done = put_cell(sheet, column, first_ue_row + index, value); !done) return done;
        }
    }
    return {};
}

FillResult<void> fill_slots(std::string& sheet, std::span<const SheetSlotRow> slots) {
    for (std::size_t index = 0; index < slots.size(); ++index) {
        const SheetSlotRow& slot = slots[index];
        // No pause, or an unknown duration, leaves its cell empty instead of showing a zero.
        const std::string pause = slot.pause_minutes == 0 ? "" : std::to_string(slot.pause_minutes);
        const std::string duration = slot.duration_minutes ? format_minutes(*slot.duration_minutes) : "";
        // These are views, so `pause` and `duration` have to stay alive until the inner loop has
        // written them.
        const std::array<std::pair<char, std::string_view>, 7> cells = {{{'B', slot.date},
                                                                         {'C', slot.ue_code},
                                                                         {'D', slot.start},
                                                                         {'E', slot.end},
                                                                         {'F', pause},
                                                                         {'G', duration},
                                                                         {'H', slot.teachers}}};
        for (const auto& [column, value] : cells) {
            // Slot 0 goes to row 24 and slot 28 to row 52, a row that exists only after
            // `lengthen_table`. Rows past the last slot are not touched.
            if (auto done = put_cell(sheet, column, first_slot_row + index, value); !done) return done;
        }
    }
    return {};
}

// Stops at the first failure and may leave the sheet half filled; the caller then drops it.
FillResult<void> fill_cells(std::string& sheet, const SheetFill& fill) {
    if (auto done = fill_header(sheet, fill); !done) return done;
    if (auto done = fill_course_units(sheet, fill.ue_rows); !done) return done;
    return fill_slots(sheet, fill.slots);
}

// Entries keep the template's order; `replaced` gives some of them new contents, and `added` follow them.
FillResult<std::string> write_archive(const zip::Reader& archive, std::vector<PackageEntry> replaced,
                                      std::span<const PackageEntry> added) {
    zip::Writer output;
    for (const zip::Entry& entry : archive.entries()) {
        std::string bytes;
        // The match is by exact entry name, and the contents are moved out as they are used. A
        // name in `replaced` that the template does not list is never written; new entries belong
        // in `added`.
        if (const auto own = std::ranges::find(replaced, entry.name, &PackageEntry::name); own != replaced.end()) {
            bytes = std::exchange(own->bytes, {});
        } else {
            auto original = archive.read(entry.name);
            if (!original) return std::unexpected(SheetFillError{SheetFillError::Template{}});
            bytes = std::move(*original);
        }
        if (!output.add(entry, std::move(bytes))) return std::unexpected(SheetFillError{SheetFillError::Write{}});
    }
    for (const PackageEntry& entry : added) {
        // Pictures are compressed already.
        if (!output.add({entry.name, !entry.name.ends_with(".png")}, entry.bytes))
            return std::unexpected(SheetFillError{SheetFillError::Write{}});
    }
    auto bytes = std::move(output).finish();
    if (!bytes) return std::unexpected(SheetFillError{SheetFillError::Write{}});
    return std::move(*bytes);
}

// Takes the sheet with its cells already filled, while the relationships and content types come
// fresh from the template. `first_slot_row` tells the drawing where the slots begin.
FillResult<SignatureDrawing> sign_sheet(const zip::Reader& archive, std::string_view sheet,
                                        std::span<const SignatureImage> images) {
    const auto relationships = read_template_entry(archive, sheet_relationships_entry);
    if (!relationships) return std::unexpected(relationships.error());
    const auto content_types = read_template_entry(archive, content_types_entry);
    if (!content_types) return std::unexpected(content_types.error());
    return add_signature_drawing(sheet, *relationships, *content_types, images, first_slot_row);
}

}  // namespace

FillResult<std::string> set_sheet_cell(std::string_view sheet, std::string_view reference, std::string_view value,
                                       std::optional<std::string_view> style) {
    // The closing quote is part of the search, so "B1" does not stop at "B12".
    const std::string opening = fmt::format("<c r=\"{}\"", reference);
    // A sheet opens an element every few bytes: a search that stops at each "<" to compare took most of a fill's time.
    const void* found = memmem(sheet.data(), sheet.size(), opening.data(), opening.size());
    if (found == nullptr) return std::unexpected(missing(std::string(reference)));
    const auto start = static_cast<std::size_t>(static_cast<const char*>(found) - sheet.data());
    const auto tag_end = sheet.find('>', start);
    if (tag_end == std::string_view::npos) return std::unexpected(missing(std::string(reference)));
    std::size_t end = tag_end + 1;
    // A cell that closes itself has no end tag. Searching for one would find that of a later cell
    // and wipe out everything between them.
    if (sheet[tag_end - 1] != '/') {
        const auto close = sheet.find("</c>", start);
        if (close == std::string_view::npos) return std::unexpected(missing(std::string(reference)));
        end = close + std::string_view("</c>").size();
    }

    // What lies between the reference and the end of the tag, without the slash of a cell that
    // closes itself.
    const std::string_view attributes_text =
        text::trim_end(sheet.substr(start + opening.size(), tag_end - start - opening.size()), "/");
    std::string attributes;
    for (const std::string_view token : text::words(attributes_text)) {
        // The old type goes because the value is now inline text: kept, it would misdescribe the
        // content or appear twice. The old style goes only when a new one replaces it, so a cell
        // with style 12 keeps it by default.
        if (token.starts_with("t=\"") || (style && token.starts_with("s=\""))) continue;
        attributes.append(" ").append(token);
    }
    if (style) attributes = fmt::format("{} s=\"{}\"", attributes, *style);

    // Emptiness is tested after escaping, so a value made only of dropped characters also gives an
    // empty cell, without a type. For other values, `preserve` keeps leading and trailing blanks.
    const std::string escaped = escape_cell_text(value);
    const std::string element =
        escaped.empty() ? fmt::format("<c r=\"{}\"{}/>", reference, attributes)
                        : fmt::format("<c r=\"{}\"{} t=\"inlineStr\"><is><t xml:space=\"preserve\">{}</t></is></c>",
                                      reference, attributes, escaped);
    // Everything before and after the cell is copied unchanged, so each call costs a copy of the
    // whole sheet.
    std::string filled(sheet.substr(0, start));
    filled.append(element).append(sheet.substr(end));
    return filled;
}

FillResult<FilledWorkbook> write_sheet_xlsx(const SheetFill& fill) {
    const auto embedded = std::ranges::find(embedded_assets(), template_name, &EmbeddedFile::name);
    if (embedded == embedded_assets().end()) return std::unexpected(SheetFillError{SheetFillError::Template{}});
    const auto archive = zip::Reader::open(embedded->bytes);
    if (!archive) return std::unexpected(SheetFillError{SheetFillError::Template{}});
    auto sheet = read_template_entry(*archive, sheet_entry);
    if (!sheet) return std::unexpected(sheet.error());

    // The sheet never gets shorter than the template: 10 slots give 23 + 28 = 51, and 30 slots
    // give 23 + 30 = 53.
    const std::size_t last = first_slot_row - 1 + std::max(fill.slots.size(), template_slot_rows);
    if (last > last_template_row) {
        if (auto lengthened = lengthen_table(*sheet, last); !lengthened) return std::unexpected(lengthened.error());
    }
    if (auto filled = fill_cells(*sheet, fill); !filled) return std::unexpected(filled.error());

    // The print area has to follow the added rows, or they would be left off the page. With 30
    // slots it ends at K53; with 28 or fewer it is replaced by itself.
    auto workbook = read_template_entry(*archive, workbook_entry);
    if (!workbook) return std::unexpected(workbook.error());
    *workbook = text::replace_all(*workbook, print_area, fmt::format("$A$2:$K${}", last));

    // No signatures at all is a valid, unsigned sheet. Otherwise the counts must be equal, since
    // each image belongs to one slot.
    if (!fill.signatures.empty() && fill.signatures.size() != fill.slots.size()) {
        return std::unexpected(
            SheetFillError{SheetFillError::SignatureCount{fill.signatures.size(), fill.slots.size()}});
    }
    // The sheet has to stay first: the signing step below reads and updates it through `front()`.
    std::vector<PackageEntry> replaced = {{std::string(sheet_entry), std::move(*sheet)},
                                          {std::string(workbook_entry), std::move(*workbook)}};
    std::vector<PackageEntry> added;
    if (!fill.signatures.empty()) {
        // Signing works on the filled sheet and returns a new one, which takes its place. The
        // relationships and content types must be replaced along with it, so that the package
        // declares the entries in `added`.
        auto drawing = sign_sheet(*archive, replaced.front().bytes, fill.signatures);
        if (!drawing) return std::unexpected(drawing.error());
        replaced.front().bytes = std::move(drawing->sheet);
        replaced.push_back({std::string(sheet_relationships_entry), std::move(drawing->sheet_relationships)});
        replaced.push_back({std::string(content_types_entry), std::move(drawing->content_types)});
        added = std::move(drawing->entries);
    }

    auto bytes = write_archive(*archive, std::move(replaced), added);
    if (!bytes) return std::unexpected(bytes.error());
    // 11 course units give 2 left out, and 31 slots give 3 rows added. The comparisons come before
    // the subtractions because the sizes are unsigned and would wrap around.
    return FilledWorkbook{
        .bytes = std::move(*bytes),
        .ue_rows_left_out = fill.ue_rows.size() > ue_block_rows ? fill.ue_rows.size() - ue_block_rows : 0,
        .rows_added = fill.slots.size() > template_slot_rows ? fill.slots.size() - template_slot_rows : 0};
}

}  // namespace kova::emargement
