/*
 * Adds signature pictures to a spreadsheet by editing the XML text of its parts. The sheet gets a
 * note and a reference to a new drawing, and the drawing places one picture per image in
 * consecutive rows of a single column. The relationships and content types are extended so that
 * the parts find one another. The links hold through matching numbers: image `index` has
 * relationship and file number `index` + 1. The inputs are left alone, and the changed texts come
 * back with the new entries in one result.
 */
#include "core/emargement/drawing.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/core.h>

#include "core/emargement/workbook.hpp"
#include "platform/text.hpp"

namespace kova::emargement {
namespace {

constexpr std::string_view drawing_entry = "xl/drawings/drawing1.xml";
constexpr std::string_view drawing_relationships_entry = "xl/drawings/_rels/drawing1.xml.rels";
// A target is resolved from the folder of the part that owns the relationship, hence the "../"
// here and none in `drawing_entry`.
constexpr std::string_view drawing_target = "../drawings/drawing1.xml";
constexpr std::string_view drawing_content_type = "application/vnd.openxmlformats-officedocument.drawing+xml";
constexpr std::string_view drawing_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
constexpr std::string_view image_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

constexpr std::string_view xml_declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view drawing_opening =
    R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" )"
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";
constexpr std::string_view relationships_opening =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";

constexpr std::string_view note = "Les signatures de la colonne « Signature étudiant » ont été apposées numériquement.";
constexpr std::string_view note_cell = "G21";
constexpr std::string_view note_style = "22";
// This must name the row of `note_cell`. The closing quote keeps row 210 from matching.
constexpr std::string_view note_row = "<row r=\"21\"";
constexpr std::string_view note_row_height = "23.25";

// In EMU, 9,525 to a pixel: column J and a slot row of the template, and the part of them a picture may take.
constexpr double cell_width = 1'885'950;
constexpr double cell_height = 885'825;
// That is 84 % of a cell 198 pixels wide, and the height below is 76 % of one 93 pixels high.
constexpr double box_width = 1'584'198;
constexpr double box_height = 673'227;
// Counted from zero, as drawing anchors require, so 9 is column J.
constexpr std::size_t student_column = 9;

std::string anchor_position(std::size_t column, std::int64_t column_offset, std::size_t row, std::int64_t row_offset) {
    return fmt::format(
        "<xdr:col>{}</xdr:col><xdr:colOff>{}</xdr:colOff><xdr:row>{}</xdr:row><xdr:rowOff>{}</xdr:rowOff>", column,
        column_offset, row, row_offset);
}

// The sizes are bounded: a picture never exceeds its box, so every figure here fits an integer.
std::string picture_anchor(const SignatureImage& image, std::size_t index, std::size_t row) {
    // The box is about 2.35 times as wide as it is high. A 400 by 100 image has ratio 4, so it
    // takes the full width of 1,584,198 and a height of 396,049; a square one takes 673,227 both
    // ways. A zero height is treated as a square to avoid the division.
    const double ratio = image.height == 0 ? 1 : static_cast<double>(image.width) / image.height;
    const double width = ratio < box_width / box_height ? ratio * box_height : box_width;
    const double height = ratio < box_width / box_height ? box_height : box_width / ratio;
    const auto column_offset = static_cast<std::int64_t>((cell_width - width) * 0.5);
    const auto row_offset = static_cast<std::int64_t>((cell_height - height) * 0.5);
    // An image of zero width, or an extremely thin one, would otherwise get an extent of 0.
    const auto cx = static_cast<std::int64_t>(std::max(width, 1.0));
    const auto cy = static_cast<std::int64_t>(std::max(height, 1.0));
    return fmt::format(
        R"(<xdr:twoCellAnchor editAs="twoCell"><xdr:from>{}</xdr:from><xdr:to>{}</xdr:to><xdr:pic><xdr:nvPicPr>)"
        R"(<xdr:cNvPr id="{}" name="Signature {}"/><xdr:cNvPicPr><a:picLocks noChangeAspect="1"/></xdr:cNvPicPr>)"
        R"(</xdr:nvPicPr><xdr:blipFill><a:blip r:embed="rId{}"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>)"
        R"(<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{}" cy="{}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/>)"
        R"(</a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>)",
        anchor_position(student_column, column_offset, row, row_offset),
        anchor_position(student_column, column_offset + cx, row, row_offset + cy), index + 2, index + 1, index + 1, cx,
        cy);
}

// The sheet's own relationships keep their ids; the drawing takes the next one.
std::string next_relationship_id(std::string_view relationships) {
    constexpr std::string_view marker = "Id=\"rId";
    std::optional<std::uint32_t> largest;
    for (auto at = relationships.find(marker); at != std::string_view::npos; at = relationships.find(marker, at + 1)) {
        if (const auto number = rel_id_number(relationships, at + marker.size()))
            largest = std::max(largest.value_or(0), *number);
    }
    // Ids rId1 and rId4 give rId5, and no numbered id gives rId1. The sum is made in 64 bits so
    // that the largest 32-bit number does not wrap to 0.
    return fmt::format("rId{}", largest ? std::uint64_t{*largest} + 1 : 1);
}

void set_note_row_height(std::string& sheet) {
    const auto start = sheet.find(note_row);
    // A missing row leaves `start` at npos, which is passed on to `end`, so one test covers both
    // failures.
    const auto end = start == std::string::npos ? start : sheet.find('>', start);
    if (end == std::string::npos) return;
    const auto attributes_start = start + note_row.size();
    std::string attributes = fmt::format(R"( ht="{}" customHeight="1")", note_row_height);
    for (const std::string_view token :
         text::words(std::string_view(sheet).substr(attributes_start, end - attributes_start))) {
        // The old height goes because an attribute given twice makes the XML ill-formed:
        // `spans="1:10" ht="15"` becomes `ht="23.25" customHeight="1" spans="1:10"`.
        if (token.starts_with("ht=\"") || token.starts_with("customHeight=\"")) continue;
        attributes.append(" ").append(token);
    }
    sheet.replace(attributes_start, end - attributes_start, attributes);
}

void insert_before(std::string& text, std::string_view marker, std::string_view addition) {
    if (const auto at = text.find(marker); at != std::string::npos) text.insert(at, addition);
}

}  // namespace

std::optional<std::uint32_t> rel_id_number(std::string_view text, std::size_t position) {
    if (position > text.size()) return std::nullopt;
    std::string_view digits = text.substr(position);
    const auto quote = digits.find('"');
    if (quote == std::string_view::npos) return std::nullopt;
    digits = digits.substr(0, quote);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole text up to the quote must be a number that fits 32 bits: "12" passes, while "12a",
    // an empty text and 4294967296 are refused.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

FillResult<SignatureDrawing> add_signature_drawing(std::string_view sheet, std::string_view sheet_relationships,
                                                   std::string_view content_types,
                                                   std::span<const SignatureImage> images, std::size_t first_row) {
    // The same id must appear in the sheet and in its relationships, or the reference leads
    // nowhere, so it is chosen once, before either is changed.
    const std::string id = next_relationship_id(sheet_relationships);
    auto noted = set_sheet_cell(sheet, note_cell, note, note_style);
    if (!noted) return std::unexpected(noted.error());
    SignatureDrawing drawing{.sheet = std::move(*noted),
                             .sheet_relationships = std::string(sheet_relationships),
                             .content_types = std::string(content_types)};
    set_note_row_height(drawing.sheet);
    const std::string reference = fmt::format(R"(<drawing r:id="{}"/>)", id);
    // The worksheet schema fixes the order of its elements, and `drawing` must come before
    // `legacyDrawingHF`.
    if (drawing.sheet.find("<legacyDrawingHF") != std::string::npos) {
        insert_before(drawing.sheet, "<legacyDrawingHF", reference);
    } else {
        insert_before(drawing.sheet, "</worksheet>", reference);
    }

    std::string part = fmt::format("{}{}", xml_declaration, drawing_opening);
    std::string part_relationships = fmt::format("{}{}", xml_declaration, relationships_opening);
    for (std::size_t index = 0; index < images.size(); ++index) {
        // Anchors count rows from zero while `first_row` counts from one: with 12, the first image
        // goes to 11 and the second to 12. `first_row` must be at least 1, or the subtraction
        // wraps around.
        part += picture_anchor(images[index], index, first_row + index - 1);
        part_relationships += fmt::format(R"(<Relationship Id="rId{}" Type="{}" Target="../media/signature{}.png"/>)",
                                          index + 1, image_type, index + 1);
    }
    part += "</xdr:wsDr>";
    part_relationships += "</Relationships>";

    insert_before(drawing.sheet_relationships, "</Relationships>",
                  fmt::format(R"(<Relationship Id="{}" Type="{}" Target="{}"/>)", id, drawing_type, drawing_target));
    // Part names in the content types start with a slash, which the entry names lack.
    insert_before(drawing.content_types, "</Types>",
                  fmt::format(R"(<Override PartName="/{}" ContentType="{}"/>)", drawing_entry, drawing_content_type));

    drawing.entries.push_back({std::string(drawing_entry), std::move(part)});
    drawing.entries.push_back({std::string(drawing_relationships_entry), std::move(part_relationships)});
    for (std::size_t index = 0; index < images.size(); ++index)
        drawing.entries.push_back({fmt::format("xl/media/signature{}.png", index + 1), images[index].png});
    return drawing;
}

}  // namespace kova::emargement
