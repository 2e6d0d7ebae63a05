/*
 * Covers the search for a student's own attendance sheet among the files of a Moodle course.
 * Course contents are flattened into files, an owner is read from each file name, and that owner
 * is compared with the student's names after folding case and accents. When several owners fit
 * equally well the choice is nothing, since a wrong sheet would be worse than none. The rest
 * checks the inputs around this: names from the site information, class keys for shared units, and
 * the download address that carries the token.
 */
#include "core/emargement/sheet_files.hpp"

#include <gmock/gmock.h>

#include "platform/json/json.hpp"

namespace kova::emargement {
namespace {

CourseFile file(std::string name, std::string folder = "") {
    // The address is built first because the name is moved from on the next line.
    std::string url = "https://moodle.example/f/" + name;
    return {std::move(folder), std::move(name), std::move(url)};
}

json::Value site(std::string_view text) {
    return json::read<json::Value>(text).value();
}

TEST(SheetNames, FoldingAndKeySegments) {
    // Folding drops accents and turns hyphens into spaces but keeps apostrophes, whereas slugs
    // keep accents and turn both spaces and apostrophes into hyphens.
    EXPECT_EQ(fold_name("  Élodie-Marie   D'Arc "), "elodie marie d'arc");
    EXPECT_EQ(fold_name("___"), "");
    EXPECT_EQ(slug_chars("Anne Marie d'Arcy"), "Anne-Marie-d-Arcy");
    EXPECT_EQ(slug_chars("Éloïse"), "Éloïse");
    // Outer spaces and hyphens are trimmed, but inner ones are not merged: two spaces give two
    // hyphens. A segment over 64 characters is refused instead of being cut, so two long names
    // cannot end up sharing a shortened key.
    EXPECT_EQ(key_segment(" FIP  A2"), "fip--a2");
    EXPECT_EQ(key_segment("-x-"), "x");
    EXPECT_EQ(key_segment("---"), std::nullopt);
    EXPECT_EQ(key_segment(std::string(64, 'a')), std::string(64, 'a'));
    EXPECT_EQ(key_segment(std::string(65, 'a')), std::nullopt);
    EXPECT_EQ(key_segment("Énergie"), "énergie");
}

// A classmate without a sheet has a header composed from the profile, which keeps the first word of the TAF in
// capitals: it must name the same class as the sheets that print the TAF whole.
TEST(SheetNames, APrintedAndAComposedTafNameOneClass) {
    // A slash or a space ends the first word, but "&" does not and becomes a hyphen, so "R&D"
    // gives "r-d". A TAF that starts with a hyphen or is blank has no first word and gives no key.
    const std::pair<std::string_view, std::optional<std::string_view>> tafs[] = {
        {"Réseaux & Sécurité", "reseaux"},
        {"RÉSEAUX", "reseaux"},
        {"Reseaux", "reseaux"},
        {"Data Science", "data"},
        {"DATA", "data"},
        {"Systèmes embarqués", "systemes"},
        {"TAF/RESO", "taf"},
        {"R&D", "r-d"},
        {"-RESO", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const auto& [taf, part] : tafs) {
        const auto parts = class_key_parts("VALMOR", taf);
        EXPECT_EQ(parts ? std::optional<std::string_view>(parts->taf) : std::nullopt, part) << taf;
        if (parts) {
            EXPECT_EQ(parts->campus, "valmor");
        }
    }
    EXPECT_FALSE(class_key_parts("", "DATA"));

    // Both sheets must reach the same key, or classmates would not see each other's units.
    StudentSheet printed;
    printed.campus = "KERLO";
    printed.header.taf = "Réseaux & Sécurité";
    StudentSheet composed = printed;
    composed.header.taf = "RÉSEAUX";
    EXPECT_EQ(shared_ue_key(printed), "emarg:ue-shared:kerlo:reseaux");
    EXPECT_EQ(shared_ue_key(composed), shared_ue_key(printed));
}

TEST(SheetNames, FamilyNames) {
    // The family name is the run of words in capitals, wherever it stands. Without such a run the
    // first word is used, as in "jean dupont".
    const std::pair<std::string_view, std::string_view> names[] = {{"Jean DUPONT", "DUPONT"},
                                                                   {"Anne LE GALL-MOAL", "LE GALL-MOAL"},
                                                                   {"jean dupont", "jean"},
                                                                   {"", ""},
                                                                   {"D'ARTAGNAN Charles", "D'ARTAGNAN"},
                                                                   {"1234 abc", "1234"}};
    for (auto [full, family] : names) EXPECT_EQ(surname_from_full_name(full), family) << full;

    // A blank first name counts as missing, so the full name is used, trimmed.
    EXPECT_EQ(moodle_display_name(site(R"({"firstname":" ","fullname":" Jean DUPONT "})")), "Jean DUPONT");
    EXPECT_EQ(moodle_display_name(site(R"({"firstname":"Jean","lastname":"Dupont"})")), "Jean Dupont");
    EXPECT_EQ(moodle_display_name(site("{}")), "");
    // A blank last name falls back to the family name found in the full name. When that is blank
    // too, or the JSON is not an object, there is no name at all.
    EXPECT_EQ(moodle_family_name(site(R"({"lastname":"  ","fullname":"Jean DUPONT"})")), "DUPONT");
    EXPECT_EQ(moodle_family_name(site(R"({"fullname":"  "})")), std::nullopt);
    EXPECT_EQ(moodle_family_name(site("[1]")), std::nullopt);
}

TEST(SheetNames, CampusesAndOwners) {
    // The campus must stand as a separate word, so "durais2" does not match. With two campuses in
    // the text, the result follows a fixed order rather than their position: Kerlo is returned
    // although Valmor comes first.
    EXPECT_EQ(campus_in_text("Durais-Promo 2"), "DURAIS");
    EXPECT_EQ(campus_in_text("durais2"), std::nullopt);
    EXPECT_EQ(campus_in_text("Valmor et Kerlo"), "KERLO");

    // The owner is what precedes the "feuille_emargement" marker in the last path component. Case
    // and accents in the marker do not matter, and text may follow it, but a second extension
    // makes the name unreadable.
    const std::pair<std::string_view, std::optional<std::string>> owners[] = {
        {"a/b/X_Y_feuille_emargement.pdf", "X_Y"}, {"feuille_emargement_X.pdf", std::nullopt},
        {"X_feuille_emargement_2024.backup", "X"}, {"X_feuille_emargement.tar.backup", std::nullopt},
        {"X_feuille.pdf", std::nullopt},           {"DUPONT_Jean_FEUILLE_Émargement_FIP_A1.pdf", "DUPONT_Jean"},
    };
    for (const auto& [name, owner] : owners) EXPECT_EQ(sheet_owner_from_filename(name), owner) << name;
}

TEST(SheetFiles, RankingAndPicking) {
    const std::vector<CourseFile> files = {file("DUPONT_Jean_feuille_emargement.PDF"),
                                           file("DUPONT_feuille_emargement.docx"),
                                           file("DUPONTEL_feuille_emargement.pdf")};
    // DUPONTEL begins with the same letters but is a different word, so it is left out. The exact
    // owner ranks ahead of DUPONT_Jean even though it is listed later, and the file type plays no
    // part.
    const auto ranked = rank_sheet_files(files, "DUPONT");
    ASSERT_EQ(ranked.size(), 2U);
    EXPECT_EQ(ranked[0].filename, "DUPONT_feuille_emargement.docx");
    EXPECT_EQ(ranked[1].filename, "DUPONT_Jean_feuille_emargement.PDF");

    const std::vector<CourseFile> one = {file("DUPONT_Jean_feuille_emargement.pdf")};
    EXPECT_EQ(pick_sheet_file(one, "Jean Dupont")->filename, "DUPONT_Jean_feuille_emargement.pdf");
    // Each owner shares one word with "Jean Dupont", the family name in one and the first name in
    // the other, which is not enough to choose either.
    const std::vector<CourseFile> two = {file("DUPONT_Paul_feuille_emargement.pdf"),
                                         file("JEAN_Marc_feuille_emargement.pdf")};
    EXPECT_EQ(pick_sheet_file(two, "Jean Dupont"), std::nullopt);
    // Two files with the same owner are no ambiguity, and the first listed is taken.
    const std::vector<CourseFile> same = {file("A_feuille_emargement.pdf", "first"),
                                          file("A_feuille_emargement.pdf", "second")};
    EXPECT_EQ(pick_sheet_file(same, "A")->folder, "first");
}

TEST(SheetFiles, ANamesakesSheetIsNeverChosen) {
    const std::vector<CourseFile> files = {file("DUPONT_Paul_feuille_emargement.pdf"),
                                           file("DUPONT_Jean_feuille_emargement.pdf")};
    EXPECT_EQ(choose_sheet_file(files, "DUPONT", "Jean DUPONT")->filename, "DUPONT_Jean_feuille_emargement.pdf");
    // With Paul's sheet alone left, the family name fits but the first name does not, so nothing
    // is chosen.
    EXPECT_EQ(choose_sheet_file(std::span(files).first(1), "DUPONT", "Jean DUPONT"), std::nullopt);
    // An owner named by the family name alone still belongs to the student.
    const std::vector<CourseFile> bare = {file("DUPONT_feuille_emargement.pdf")};
    EXPECT_EQ(choose_sheet_file(bare, "DUPONT", "Jean DUPONT")->filename, "DUPONT_feuille_emargement.pdf");
}

// Moodle may give a family name alone; the owners that it fits equally well are then left alone, all of them.
TEST(SheetFiles, ANameThatFitsTwoOwnersChoosesNone) {
    const CourseFile paul = file("DUPONT_Paul_feuille_emargement.pdf");
    const CourseFile jean = file("DUPONT_Jean_feuille_emargement.pdf");
    const CourseFile jean_pierre = file("DUPONT_Jean-Pierre_feuille_emargement.pdf");
    const CourseFile bare = file("DUPONT_feuille_emargement.pdf");
    struct Case {
        std::vector<CourseFile> files;
        std::string_view full_name;
        std::optional<std::string> chosen;
    };
    // The same file listed twice still names one owner, so it is chosen. An owner equal to the
    // name given beats a longer one: Jean wins over Jean-Pierre for "Jean DUPONT", and the bare
    // family name wins when only that is known. Jean-Pierre and Jean-Marc fit "Jean" equally well,
    // so neither is taken.
    const Case cases[] = {
        {{paul, jean}, "", std::nullopt},
        {{paul, jean}, "DUPONT", std::nullopt},
        {{jean, jean}, "DUPONT", jean.filename},
        {{jean}, "DUPONT", jean.filename},
        {{paul, jean, bare}, "DUPONT", bare.filename},
        {{jean_pierre, jean}, "Jean DUPONT", jean.filename},
        {{jean_pierre, paul, jean}, "Jean DUPONT", jean.filename},
        {{jean_pierre, file("DUPONT_Jean-Marc_feuille_emargement.pdf")}, "Jean DUPONT", std::nullopt},
        {{bare, jean_pierre}, "Jean DUPONT", bare.filename},
    };
    for (const auto& [files, full_name, chosen] : cases) {
        const auto found = choose_sheet_file(files, "DUPONT", full_name);
        EXPECT_EQ(found ? std::optional(found->filename) : std::nullopt, chosen)
            << full_name << " among " << files.size();
    }
}

TEST(SheetFiles, TheTokenGoesToMoodleAlone) {
    const std::string moodle = "https://moodle.norvane.example";
    // Scheme, host and port must all equal those of the configured site, and an address with a
    // user part or without a host is refused. Capitals in the host are tolerated and left as
    // written. The token is percent-encoded, "t&x" becoming "t%26x", because a raw "&" would start
    // a new parameter; it is joined with "&" when the address already has a query.
    const std::pair<std::string_view, std::optional<std::string>> addresses[] = {
        {"https://moodle.norvane.example/f/a.pdf", "https://moodle.norvane.example/f/a.pdf?token=t%26x"},
        {"https://moodle.norvane.example/f/a.pdf?forcedownload=1",
         "https://moodle.norvane.example/f/a.pdf?forcedownload=1&token=t%26x"},
        {"https://MOODLE.norvane.example/a.pdf", "https://MOODLE.norvane.example/a.pdf?token=t%26x"},
        {"https://moodle.norvane.example.evil.example/a.pdf", std::nullopt},
        {"http://moodle.norvane.example/a.pdf", std::nullopt},
        {"https://moodle.norvane.example:8443/a.pdf", std::nullopt},
        {"https://me@moodle.norvane.example/a.pdf", std::nullopt},
        {"/relative.pdf", std::nullopt},
    };
    for (const auto& [fileurl, address] : addresses)
        EXPECT_EQ(sheet_download_address(fileurl, moodle, "t&x"), address) << fileurl;
}

TEST(SheetFiles, ListingFromCourseContents) {
    // The file without a name is skipped, as are the empty module and the section without modules.
    // A module without a name still gives its file, with an empty folder.
    const auto contents = site(R"([
        {"modules":[{"name":"A","contents":[{"filename":"1.pdf","fileurl":"u1"},{"filename":"","fileurl":"u"}]},
                    {"name":"B","contents":[{"filename":"2.pdf","fileurl":"u2"}]},
                    {"name":"Empty","contents":[]},
                    {"contents":[{"filename":"3.pdf","fileurl":"u3"}]}]},
        {"modules":[{"name":"A","contents":[{"filename":"4.pdf","fileurl":"u4"}]}]},
        {"name":"no modules"}])");
    const auto files = course_files_from_contents(*contents.as_array());
    ASSERT_EQ(files.size(), 4U);
    EXPECT_EQ(files[2], (CourseFile{"", "3.pdf", "u3"}));
    // Folder A occurs in two sections but is listed once, and the empty folder of 3.pdf is left
    // out.
    EXPECT_THAT(distinct_folders(files), testing::ElementsAre("A", "B"));
}

}  // namespace
}  // namespace kova::emargement
