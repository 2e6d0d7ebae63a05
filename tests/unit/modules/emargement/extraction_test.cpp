#include "modules/emargement/extraction.hpp"

#include <gtest/gtest.h>

#include "support/deflated_pdf.hpp"

namespace kova::emargement {
namespace {

constexpr std::size_t letters_per_glyph = 32;
// Reads each "A" as 32 letters X, which lets a few bytes of a page say a lot.
constexpr std::string_view long_letters =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Long def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "1 beginbfchar <41> "
    "<00580058005800580058005800580058005800580058005800580058005800580058005800580058005800580058005800580058005800580"
    "058005800580058> endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

TEST(SheetExtraction, TheChildSaysNoMoreThan8MiB) {
    constexpr std::size_t most = std::size_t{8} << 20;
    const auto sheet_of = [](std::size_t glyphs) {
        return deflated_pdf(
            {{.before = "BT /F1 1 Tf 10 700 Td (", .fill = 'A', .fill_bytes = glyphs, .after = ") Tj ET"}},
            long_letters);
    };
    const auto whole = extract_sheet_text(sheet_of(most / letters_per_glyph));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), most);
    EXPECT_EQ(whole->find_first_not_of('X'), std::string::npos);
    EXPECT_EQ(extract_sheet_text(sheet_of(most / letters_per_glyph + 1)), std::nullopt);
}

// A string that the page never shows must still be read whole: 600 kB of Flate make it 600 MiB.
TEST(SheetExtraction, TheChildCannotTakeMemoryWithoutEnd) {
    const auto sheet_with_string = [](std::size_t bytes) {
        return deflated_pdf({{.before = "(",
                              .fill = 'a',
                              .fill_bytes = bytes,
                              .after = ") pop BT /F1 12 Tf 10 700 Td (Bonjour) Tj ET"}});
    };
    EXPECT_EQ(extract_sheet_text(sheet_with_string(std::size_t{1} << 20)), "Bonjour");
    EXPECT_EQ(extract_sheet_text(sheet_with_string(std::size_t{600} << 20)), std::nullopt);
}

}  // namespace
}  // namespace kova::emargement
