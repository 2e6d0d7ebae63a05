/*
 * Compares the French texts shown for missing header fields and the names given to downloaded
 * sheets, both built as plain strings from their arguments.
 */
#include "core/emargement/header_gap.hpp"

#include <gmock/gmock.h>

#include "core/emargement/download_name.hpp"

namespace kova::emargement {
namespace {

TEST(HeaderGaps, TextsAndMessage) {
    EXPECT_EQ(header_gap_text({HeaderField::campus, GapReason::sources_disagree}),
              "le campus (deux sources ne disent pas la même chose)");
    EXPECT_EQ(header_gap_text({HeaderField::first_name, GapReason::no_source}),
              "le prénom (aucune source ne l'a écrit)");
    const HeaderGap gaps[] = {{HeaderField::last_name, GapReason::no_source},
                              {HeaderField::campus, GapReason::not_as_printed}};
    EXPECT_EQ(header_missing_message(gaps),
              "En-tête impossible à composer sans l'inventer : le nom (aucune source ne l'a écrit), "
              "le campus (la valeur lue n'est pas celle qu'imprime la fiche)");
    // An empty list still yields the introduction, trailing space included.
    EXPECT_EQ(header_missing_message({}), "En-tête impossible à composer sans l'inventer : ");
}

TEST(DownloadNames, OnlyAsciiLettersAndDigitsOfTheSurname) {
    // Each character that is not an ASCII letter or digit becomes one underscore, so the two-byte
    // "é" gives one, not two. Quotes and line breaks are replaced the same way. Weeks are padded
    // to two digits, and 123 keeps all three.
    EXPECT_EQ(sheet_file_name("Ab Cd", 5, false, false), "Ab_Cd_emargement_S05.xlsx");
    EXPECT_EQ(sheet_file_name("Abé", 41, true, true), "Ab__emargement_S41_entete-reconstitue.pdf");
    EXPECT_EQ(sheet_file_name("Ünal", 123, false, true), "_nal_emargement_S123.pdf");
    EXPECT_EQ(sheet_file_name("", 0, false, false), "_emargement_S00.xlsx");
    EXPECT_EQ(sheet_file_name("a\"; x=\r\n", 1, false, false), "a___x____emargement_S01.xlsx");
}

}  // namespace
}  // namespace kova::emargement
