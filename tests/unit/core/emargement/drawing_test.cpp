/*
 * Follows signature pictures from their pixel sizes to the finished workbook. The first half calls
 * the drawing builder on a tiny sheet and checks the XML it returns: anchors, relationship
 * numbers, content types and the note cell. The second half writes whole workbooks, reopens them
 * as zip archives and compares the parts. Rows and columns in the drawing XML count from zero,
 * whereas cell references such as G21 count from one, so row 24 appears as 23 and column J as 9.
 */
#include "core/emargement/drawing.hpp"

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "core/emargement/workbook.hpp"
#include "platform/zip.hpp"

namespace kova::emargement {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr std::string_view note = "Les signatures de la colonne « Signature étudiant » ont été apposées numériquement.";
// Row 21 carries a height that must be replaced and other attributes that must survive. The
// legacyDrawingHF element is there because the worksheet schema fixes the order of these elements,
// and the new drawing element has to come before it.
constexpr std::string_view sheet_text =
    R"(<worksheet><sheetData><row r="21" spans="2:11" ht="15" x14ac:dyDescent="0.25" customHeight="0">)"
    R"(<c r="G21" s="3" /></row></sheetData><legacyDrawingHF r:id="rId3"/></worksheet>)";
constexpr std::string_view relationships =
    R"(<Relationships><Relationship Id="rId2" Target="a"/><Relationship Id="rId7" Target="b"/></Relationships>)";

SignatureImage picture(std::uint32_t width, std::uint32_t height, std::string png = "png") {
    return {.png = std::move(png), .width = width, .height = height};
}

// Builds the from and to corners of one anchor. Both lie in the same cell, so the end is the start
// offset plus the picture's extent in EMU.
std::string anchor_ends(std::int64_t col_off, std::int64_t row, std::int64_t row_off, std::int64_t cx,
                        std::int64_t cy) {
    const auto end = [&](std::int64_t c, std::int64_t r) {
        return fmt::format(
            "<xdr:col>9</xdr:col><xdr:colOff>{}</xdr:colOff><xdr:row>{}</xdr:row><xdr:rowOff>{}"
            "</xdr:rowOff>",
            c, row, r);
    };
    return fmt::format("<xdr:from>{}</xdr:from><xdr:to>{}</xdr:to>", end(col_off, row_off),
                       end(col_off + cx, row_off + cy));
}

TEST(SignatureDrawing, ReadsRelationshipNumbers) {
    // A number must be closed by a quote and fit in 32 bits: "4" without its quote and 99999999999
    // both give nothing, while a leading plus is accepted.
    const std::pair<std::string_view, std::optional<std::uint32_t>> ids[] = {
        {"12\"", 12},           {"+3\"", 3},
        {"\"", std::nullopt},   {"1a\"", std::nullopt},
        {"-1\"", std::nullopt}, {"99999999999\"", std::nullopt},
        {"4", std::nullopt}};
    for (auto [text, number] : ids) EXPECT_EQ(rel_id_number(text, 0), number) << text;
}

TEST(SignatureDrawing, CentresEachPictureInItsOwnRowOfTheStudentsColumn) {
    // Each picture is scaled into the same box and keeps its proportions. The 600 by 200 one is
    // limited by width: 1,584,198 wide gives 528,066 high, and 150,876 on either side adds up to
    // the column's 1,885,950. The 300 by 200 one is limited by height, 673,227, with 106,299 above
    // and below in a row of 885,825. A height of zero has no usable ratio and is drawn as a
    // square.
    const std::vector images = {picture(600, 200), picture(300, 200), picture(10, 0), picture(1000, 100)};
    const auto drawing = add_signature_drawing(sheet_text, relationships, "<Types></Types>", images, 24).value();
    const auto& part = drawing.entries.at(0).bytes;
    for (const auto& anchor :
         {anchor_ends(150'876, 23, 178'879, 1'584'198, 528'066), anchor_ends(438'054, 24, 106'299, 1'009'840, 673'227),
          anchor_ends(606'361, 25, 106'299, 673'227, 673'227), anchor_ends(150'876, 26, 363'702, 1'584'198, 158'419)})
        EXPECT_THAT(part, HasSubstr(anchor));
    // Shape ids start at 2, so the fourth picture has id 5, while its relationship number is 4.
    EXPECT_THAT(part, HasSubstr(R"(<xdr:cNvPr id="5" name="Signature 4"/>)"));
    EXPECT_THAT(part, HasSubstr(R"(<a:blip r:embed="rId4"/>)"));
    EXPECT_TRUE(part.ends_with("</xdr:wsDr>"));

    // One drawing, its relationships, then four pictures, which puts signature4.png at index 5.
    EXPECT_EQ(drawing.entries.size(), 6U);
    EXPECT_EQ(drawing.entries.at(1).name, "xl/drawings/_rels/drawing1.xml.rels");
    EXPECT_THAT(drawing.entries.at(1).bytes, HasSubstr(R"(<Relationship Id="rId4" Type="http://schemas.openxml)"
                                                       R"(formats.org/officeDocument/2006/relationships/image" )"
                                                       R"(Target="../media/signature4.png"/>)"));
    EXPECT_EQ(drawing.entries.at(5), (PackageEntry{"xl/media/signature4.png", "png"}));

    // The sheet's relationships keep theirs, and the drawing takes the next free number.
    EXPECT_THAT(drawing.sheet_relationships, HasSubstr(R"(<Relationship Id="rId8" Type="http://schemas.openxml)"
                                                       R"(formats.org/officeDocument/2006/relationships/drawing" )"
                                                       R"(Target="../drawings/drawing1.xml"/></Relationships>)"));
    EXPECT_EQ(drawing.content_types,
              R"(<Types><Override PartName="/xl/drawings/drawing1.xml" ContentType="application/)"
              R"(vnd.openxmlformats-officedocument.drawing+xml"/></Types>)");
    EXPECT_THAT(drawing.sheet, HasSubstr(R"(<drawing r:id="rId8"/><legacyDrawingHF)"));
    // The height and style are overwritten, 15 to 23.25 and 3 to 22, instead of being added a
    // second time, since a repeated attribute would make the XML invalid.
    EXPECT_THAT(drawing.sheet,
                HasSubstr(fmt::format(R"(<row r="21" ht="23.25" customHeight="1" spans="2:11" x14ac:dyDescent="0.25">)"
                                      R"(<c r="G21" s="22" t="inlineStr"><is><t xml:space="preserve">{}</t>)",
                                      note)));
    // Without a closing tag to insert before, the relationships text comes back unchanged.
    EXPECT_EQ(add_signature_drawing(sheet_text, "", "", images, 24).value().sheet_relationships, "");
    EXPECT_THAT(add_signature_drawing(sheet_text, "<Relationships></Relationships>", "", images, 24)->sheet,
                HasSubstr(R"(<drawing r:id="rId1"/>)"));
    EXPECT_EQ(add_signature_drawing("<worksheet/>", "", "", images, 24).error().message(), "MissingCell(G21)");
}

// What a signed workbook holds, read back from its archive.
struct SignedWorkbook {
    std::string sheet;
    std::string drawing;
    std::vector<std::string> pictures;
};

// Signs a sheet with one picture per slot and reads the result back. Each picture's bytes hold its
// own index, so a swapped or repeated picture shows up in the comparison; media files are numbered
// from 1.
SignedWorkbook sign(std::size_t slots) {
    StudentSheet sheet;
    const std::vector<SheetSlotRow> rows(slots, {"10/03/2025", "INF110", "08:00", "10:00", "A. Martin", 120, 0});
    std::vector<SignatureImage> images;
    for (std::size_t i = 0; i < slots; ++i) images.push_back(picture(600, 200 + i, fmt::format("png {}", i)));
    const auto filled = write_sheet_xlsx({sheet, {}, "", "", rows, images, 11, 0}).value();
    const auto archive = zip::Reader::open(filled.bytes).value();
    SignedWorkbook read{
        archive.read("xl/worksheets/sheet1.xml").value(), archive.read("xl/drawings/drawing1.xml").value(), {}};
    for (std::size_t i = 1; i <= slots; ++i)
        read.pictures.push_back(archive.read(fmt::format("xl/media/signature{}.png", i)).value());
    return read;
}

TEST(SignedSheet, CarriesOnePictureASlotInColumnJAndSaysItWasSignedDigitally) {
    for (const std::size_t slots : {1U, 28U, 30U}) {
        const auto signed_sheet = sign(slots);
        EXPECT_THAT(signed_sheet.sheet, HasSubstr(note)) << slots;
        ASSERT_EQ(signed_sheet.pictures.size(), slots);
        for (std::size_t i = 0; i < slots; ++i) EXPECT_EQ(signed_sheet.pictures[i], fmt::format("png {}", i));

        // Counts occurrences by resuming the search one character after each hit.
        const auto count = [&](std::string_view text) {
            std::size_t found = 0;
            for (auto at = signed_sheet.drawing.find(text); at != std::string::npos;
                 at = signed_sheet.drawing.find(text, at + 1))
                ++found;
            return found;
        };
        // Each anchor names its column twice, once per corner. Equal totals here and on the next
        // line mean that no anchor sits outside column J.
        EXPECT_EQ(count("<xdr:col>"), 2 * slots);
        EXPECT_EQ(count("<xdr:col>9</xdr:col>"), 2 * slots);
        // The first slot is zero-based row 23, so the last is 22 + slots: 50 for 28 slots.
        const std::string last_row = fmt::format("<xdr:row>{}</xdr:row>", 22 + slots);
        EXPECT_THAT(signed_sheet.drawing, HasSubstr(last_row));

        // The teacher signs in I and ticks absences in K: signing a sheet writes neither.
        for (std::size_t row = 24; row < 24 + slots; ++row) {
            for (const char column_letter : {'I', 'K'}) {
                const auto cell = fmt::format("<c r=\"{}{}\"", column_letter, row);
                const auto at = signed_sheet.sheet.find(cell);
                ASSERT_NE(at, std::string::npos) << cell;
                // Looks at the cell's opening tag alone, up to its first closing bracket, where an
                // inlineStr type would show that text was written.
                EXPECT_EQ(signed_sheet.sheet.substr(at, signed_sheet.sheet.find('>', at) - at).find("inlineStr"),
                          std::string::npos)
                    << cell;
            }
        }
    }

    // With no pictures, neither the note nor the drawing part may exist.
    const auto unsigned_sheet = write_sheet_xlsx({StudentSheet{}, {}, "", "", {}, {}, 1, 0}).value();
    const auto archive = zip::Reader::open(unsigned_sheet.bytes).value();
    EXPECT_THAT(archive.read("xl/worksheets/sheet1.xml").value(), Not(HasSubstr(note)));
    EXPECT_FALSE(archive.read("xl/drawings/drawing1.xml"));
}

}  // namespace
}  // namespace kova::emargement
