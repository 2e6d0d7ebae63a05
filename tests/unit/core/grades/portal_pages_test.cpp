/*
 * Checks three searches in raw portal pages: the export prefix of the viewer, the link of a course
 * in the catalogue, and the credits on a course sheet. They scan text instead of building a tree,
 * so the cases centre on distance, cut-off input and number forms.
 */
#include "core/grades/portal_pages.hpp"

#include <string>

#include <gmock/gmock.h>

namespace kova::grades {
namespace {

TEST(ViewerPage, GivesTheFirstExportPrefixWithItsAmpersands) {
    const std::pair<std::string_view, std::optional<std::string>> pages[] = {
        {R"(x "ExportUrlBase":"/a?x=1\u0026y=2\u0026f=", "ExportUrlBase":"/b")", "/a?x=1&y=2&f="},
        {R"("ExportUrlBase":"")", ""},
        {R"("ExportUrlBase":"/never closed)", std::nullopt},
        {R"("ExportUrlBase": "/spaced")", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [page, prefix] : pages) EXPECT_EQ(export_url_base(page), prefix) << page;
}

TEST(CatalogueSearch, TakesTheLinkWhoseLineNamesTheCode) {
    // The 600 blanks put the code beyond the stretch searched after a link, so link 1 never
    // matches, even when link 2 follows.
    const std::string far = "AfficheElement('1')" + std::string(600, ' ') + "SIT130";
    EXPECT_EQ(find_catalogue_element_id(far, "SIT130"), std::nullopt);
    EXPECT_EQ(find_catalogue_element_id(far + " AfficheElement('2') UE : ing-sit130-2026", "sit130"), "2");
    EXPECT_EQ(find_catalogue_element_id("AfficheElement('3 SIT130", "SIT130"), std::nullopt);
    // The window is cut at a character boundary, so a letter across its end cannot break the search.
    EXPECT_EQ(find_catalogue_element_id("AfficheElement('4')" + std::string(480, 'x') + "éé", "X"), "4");
}

TEST(CourseSheet, ReadsTheLabelledFieldElseANumberNearAWord) {
    const std::string blanks(30, ' ');
    // Zero counts only in the labelled field. There 45 is refused and the search falls back to the
    // text, which gives 5; likewise 31 is passed over for the later 2.
    const std::pair<std::string, std::optional<double>> sheets[] = {
        {R"(<span>Crédits (ECTS)</span><div class="valeur_champ"> 7,5 </div>)", 7.5},
        {R"(Crédits (ECTS)<div class="valeur_champ">0</div>)", 0},
        {R"(Crédits (ECTS)<div class="valeur_champ">45</div>)" + blanks + "soit 5 ECTS", 5},
        {"Volume : 6 ECTS", 6},
        {"ECTS 0", std::nullopt},
        {"Crédit 4,5", 4.5},
        // Case is folded beyond ASCII: capitals keep their accents.
        {"CRÉDITS : 2", 2},
        {"<b>CRÉDIT(S)</b> 1,5", 1.5},
        {"Nombre de CREDITS: 31" + blanks + "credit 2", 2},
        {"Aucun chiffre ici", std::nullopt},
        {"ects 1.2.3", std::nullopt}};
    for (const auto& [page, credits] : sheets) EXPECT_EQ(sheet_credits(page), credits) << page;
}

}  // namespace
}  // namespace kova::grades
