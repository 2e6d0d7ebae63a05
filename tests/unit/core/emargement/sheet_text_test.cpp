/*
 * Checks the way from the plain text of a sheet to its header. sheet_text_rows cuts the text into
 * rows of tab-separated cells, and the label search and the name check work on those rows.
 * read_sheet_header takes the whole text and either gives every field with the list of units or
 * refuses. The header tests share one sample sheet and change a single part of it at a time.
 */
#include "core/emargement/sheet_text.hpp"

#include <gmock/gmock.h>

namespace kova::emargement {
namespace {

std::optional<std::string> last_name(std::string_view text) {
    return find_labelled_value(sheet_text_rows(text), "NOM");
}

// The unit rows lie between the "CODE UE" row and the "Possibilité" line, so HB123 below it is not
// a unit. Réseaux keeps its label but loses R2, which is not taken as a code; MAT101 stands alone
// and gets an empty label; the third cell after CHI2 is ignored.
constexpr std::string_view sheet_text =
    "FEUILLE D'EMARGEMENT\n"
    "FORMATION\tFISE A2\n"
    "CAMPUS\tVALMOR\n"
    "NOM\tDUPONT\n"
    "PRENOM\tJean\n"
    "TAF\tData Science\n"
    "Rappel\tIMPORTANT : contrat d'apprentissage\n"
    "UE\tCODE UE\n"
    "Algorithmique\tALG101\n"
    "Réseaux\tR2\n"
    "MAT101\n"
    "Chimie\tCHI2\tx\n"
    "\n"
    "Possibilité de rassembler les créneaux\n"
    "Hors bloc\tHB123\n";

TEST(SheetText, RowsAndCells) {
    // The carriage return is dropped, a leading tab leaves an empty first cell, and the final line
    // break opens no further row.
    const auto rows = sheet_text_rows("A\tB\r\n\tC\n");
    EXPECT_THAT(rows, testing::ElementsAre(testing::ElementsAre("A", "B"), testing::ElementsAre("", "C")));
    EXPECT_THAT(sheet_text_rows("one"), testing::SizeIs(1));
    EXPECT_THAT(sheet_text_rows(""), testing::IsEmpty());
}

TEST(SheetText, ReadsAWholeHeader) {
    const auto header = read_sheet_header(sheet_text);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->formation, "FISE A2");
    EXPECT_EQ(header->campus, "VALMOR");
    EXPECT_EQ(header->last_name, "DUPONT");
    EXPECT_EQ(header->first_name, "Jean");
    EXPECT_EQ(header->taf, "Data Science");
    EXPECT_EQ(header->contract, "IMPORTANT : contrat d'apprentissage");
    EXPECT_THAT(header->ue, testing::ElementsAre(SheetUe{"Algorithmique", "ALG101"}, SheetUe{"Réseaux", ""},
                                                 SheetUe{"", "MAT101"}, SheetUe{"Chimie", "CHI2"}));
}

TEST(SheetText, RefusesFieldsInAnotherForm) {
    const std::pair<std::string_view, std::string_view> changes[] = {{"FISE A2", "FISE A12"},
                                                                     {"FISE A2", "FIP B1"},
                                                                     {"VALMOR", "Valmor"},
                                                                     {"VALMOR", "VAL MOR"},
                                                                     {"TAF\tData Science\n", ""}};
    // The unchanged sheet must pass first, or the refusals below would prove nothing about the
    // changes.
    EXPECT_TRUE(read_sheet_header(std::string(sheet_text)));
    for (auto [from, to] : changes) {
        std::string text(sheet_text);
        // Only the first occurrence is replaced, and it has to exist: std::string::replace throws
        // when find returns npos.
        text.replace(text.find(from), from.size(), to);
        EXPECT_FALSE(read_sheet_header(text)) << to;
    }
    // Without the closing line the header is still read, but no unit is taken from the rows after
    // "CODE UE".
    std::string no_end(sheet_text);
    no_end.erase(no_end.find("Possibilité"));
    EXPECT_THAT(read_sheet_header(no_end)->ue, testing::IsEmpty());
}

TEST(SheetText, LabelledValues) {
    EXPECT_EQ(last_name("NOM\tDUPONT"), "DUPONT");
    EXPECT_EQ(last_name("NOM DUPONT"), "DUPONT");
    // A cell starting with IMPORTANT is passed over, both as a label and as a value, so the search
    // goes on to the next cell of the row.
    EXPECT_EQ(last_name("x\tIMPORTANT\nNOM\tIMPORTANT : lire\tDUPONT"), "DUPONT");
    // When NOM stands alone, the single cells just above and just below are joined. Both are
    // needed, and a neighbour with two cells, as in JEAN and X below, gives nothing.
    EXPECT_EQ(last_name("JEAN\nNOM\nPIERRE"), "JEAN PIERRE");
    EXPECT_EQ(last_name("JEAN\nNOM"), std::nullopt);
    EXPECT_EQ(last_name("JEAN\tX\nNOM\nPIERRE"), std::nullopt);
    EXPECT_EQ(last_name("NOM\nPIERRE"), std::nullopt);
    // Names on both sides of a label make its own value doubtful.
    EXPECT_EQ(last_name("JEAN\nNOM\tDUPONT\nPIERRE"), std::nullopt);
    EXPECT_EQ(last_name("ANNE\nJEAN\nNOM\nPIERRE\nMARIE"), std::nullopt);
}

TEST(SheetText, NameCells) {
    // Forty letters are the longest name accepted. Digits and words that begin like a label or the
    // sheet's title are refused, while accents, hyphens and both kinds of apostrophe pass.
    const std::pair<std::string, bool> cells[] = {{std::string(41, 'a'), false},
                                                  {std::string(40, 'a'), true},
                                                  {"Jean2", false},
                                                  {"Feuille d'émargement", false},
                                                  {"D'Arc", true},
                                                  {"O’Neil-Smith", true},
                                                  {"ÉLODIE", true},
                                                  {"NOMBRE", false}};
    for (const auto& [cell, name] : cells) {
        const std::vector<SheetRow> rows = {{cell}};
        EXPECT_EQ(sheet_name_cell(rows, 0).has_value(), name) << cell;
    }
    // A row index past the end gives no name instead of reading outside the rows.
    EXPECT_EQ(sheet_name_cell({}, 3), std::nullopt);
}

}  // namespace
}  // namespace kova::emargement
