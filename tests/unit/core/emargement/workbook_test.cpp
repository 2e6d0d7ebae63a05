/*
 * Checks the xlsx file made from a student's sheet by opening the result as a zip archive and
 * looking for exact pieces of its XML. write_sheet_xlsx fills a bundled template with the header,
 * the units and one row for each slot, and reports what did not fit or had to be added. The
 * entries must keep the template's names and order. set_sheet_cell is also checked alone, on
 * single cells.
 */
#include "core/emargement/workbook.hpp"

#include <gmock/gmock.h>

#include "assets/embedded.hpp"
#include "platform/zip.hpp"

namespace kova::emargement {
namespace {

using testing::HasSubstr;
using testing::Not;

struct Opened {
    std::string sheet;
    std::string workbook;
    std::vector<zip::Entry> entries;
};

Opened open(const FilledWorkbook& filled) {
    const auto archive = zip::Reader::open(filled.bytes).value();
    return {archive.read("xl/worksheets/sheet1.xml").value(), archive.read("xl/workbook.xml").value(),
            archive.entries()};
}

SheetSlotRow slot(std::string teachers = "A. Martin") {
    return {"10/03/2025", "INF110", "08:00", "10:00", std::move(teachers), 105, 15};
}

TEST(Workbook, FillsTheHeaderTheUnitsAndTheSlots) {
    StudentSheet sheet;
    sheet.header = {"LE GUÉRIN", "Camille", "FISE A2", "TAF", "KERLO", "IMPORTANT", {}};
    // Nine unit rows fit, so two of these eleven are left out and counted.
    const std::vector<SheetUeRow> units(11, {"Réseaux & protocoles", "RES110"});
    // The characters \x01, U+0085, U+FFFE and U+FFFF are dropped, while & and the angle brackets
    // are escaped; the cell must end up as "R&D <b></b>" in escaped form.
    const std::vector<SheetSlotRow> slots = {slot("R&D <b>\x01\u0085\uFFFE\uFFFF</b>"), slot()};
    // The last two values are the week number, shown in G9, and the total in minutes, shown in J9:
    // 210 gives 3:30.
    const auto filled = write_sheet_xlsx({sheet, units, "10/03/2025", "14/03/2025", slots, {}, 11, 210});
    ASSERT_TRUE(filled) << filled.error().message();
    EXPECT_EQ(filled->ue_rows_left_out, 2U);
    EXPECT_EQ(filled->rows_added, 0U);
    const Opened opened = open(*filled);
    for (const std::string_view cell :
         {R"(<c r="C3" s="41" t="inlineStr"><is><t xml:space="preserve">LE GUÉRIN</t></is></c>)",
          R"(<c r="G9" s="11" t="inlineStr"><is><t xml:space="preserve">11</t></is></c>)",
          R"(<c r="J9" s="10" t="inlineStr"><is><t xml:space="preserve">3:30</t></is></c>)",
          R"(<t xml:space="preserve">Réseaux &amp; protocoles</t>)",
          R"(<t xml:space="preserve">R&amp;D &lt;b&gt;&lt;/b&gt;</t>)",
          R"(<c r="G24" s="19" t="inlineStr"><is><t xml:space="preserve">1:45</t>)"})
        EXPECT_THAT(opened.sheet, HasSubstr(cell));
    EXPECT_THAT(opened.workbook, HasSubstr("$A$2:$K$51"));
    // The expected entries are read from the embedded template itself, so a new picture or part in
    // it needs no change to the name comparison below.
    const auto& bundled = *std::ranges::find(embedded_assets(), "sheet_template.xlsx", &EmbeddedFile::name);
    const auto template_entries = zip::Reader::open(bundled.bytes).value().entries();
    ASSERT_EQ(opened.entries.size(), template_entries.size());
    EXPECT_EQ(opened.entries.front().name, "[Content_Types].xml");
    for (std::size_t i = 0; i < template_entries.size(); ++i)
        EXPECT_EQ(opened.entries[i].name, template_entries[i].name);
    // Deflating the pictures again would only cost time: they are stored, and everything else is deflated.
    const auto pictures = std::ranges::count_if(
        opened.entries, [](const zip::Entry& entry) { return entry.name.starts_with("xl/media/image"); });
    EXPECT_EQ(pictures, 2);
    for (const auto& entry : opened.entries) EXPECT_EQ(entry.compressed, !entry.name.ends_with(".png")) << entry.name;
}

TEST(Workbook, GrowsPastItsTwentyEightRows) {
    StudentSheet sheet;
    // Slots start at row 24, so 28 of them fill the sheet down to row 51 and the 29th needs a new
    // row 52.
    const std::vector<SheetSlotRow> slots(29, slot());
    const auto filled = write_sheet_xlsx({sheet, {}, "", "", slots, {}, 1, 0});
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->rows_added, 1U);
    const Opened opened = open(*filled);
    // The declared dimension and the print area have to grow with the rows, or the added row would
    // lie outside both.
    EXPECT_THAT(opened.sheet, HasSubstr(R"(<dimension ref="B1:N52"/>)"));
    EXPECT_THAT(opened.sheet, HasSubstr(R"(<row r="52" ht="69.95" customHeight="1"><c r="B52" s="19" t="inlineStr">)"));
    EXPECT_THAT(opened.workbook, HasSubstr("$A$2:$K$52"));
    EXPECT_THAT(opened.workbook, Not(HasSubstr("$K$51")));
}

TEST(Workbook, RefusesWhatItCannotFill) {
    StudentSheet sheet;
    const std::vector<SheetSlotRow> slots(4, slot());
    const std::vector<SignatureImage> images(3);
    // Images are matched to slots by count, so three for four slots is an error. An empty list is
    // accepted, as the tests above show.
    const auto counted = write_sheet_xlsx({sheet, {}, "", "", slots, images, 1, 0});
    EXPECT_EQ(counted.error().message(), "SignatureCount(images: 3, lines: 4)");
    // The reference must match whole: C3 is not found in a sheet that only has C30.
    EXPECT_EQ(set_sheet_cell(R"(<c r="C30" s="1"/>)", "C3", "x").error().message(), "MissingCell(C3)");
    // In a cell of type s the value is an index into the shared strings, so both type and value
    // give way to the inline text. The optional last argument replaces the style.
    EXPECT_EQ(set_sheet_cell(R"(<c r="C3" s="1" t="s"><v>4</v></c>)", "C3", "x", "22").value(),
              R"(<c r="C3" s="22" t="inlineStr"><is><t xml:space="preserve">x</t></is></c>)");
}

}  // namespace
}  // namespace kova::emargement
