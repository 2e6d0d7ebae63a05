#include <string>

#include <gmock/gmock.h>

#include "core/profile/readings.hpp"
#include "core/profile/record_tabs.hpp"
#include "platform/json/json.hpp"

namespace kova::profile {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;
using testing::Optional;

constexpr std::string_view first_read = "2025-01-01T10:00:00+00:00";
constexpr std::string_view later = "2025-01-02T10:00:00+00:00";

TEST(ProfileReadings, TheFirstDocumentStaysAndTheFirstDisagreementIsKept) {
    ProfileField field;
    offer_reading(field, "   ", DocKind::parcours_tab, first_read);
    EXPECT_FALSE(field.reading);
    offer_reading(field, "voté", DocKind::campus_votes, first_read);
    offer_reading(field, " Robotique ", DocKind::dossier_scolarite, first_read);
    offer_reading(field, "ROBOTIQUE", DocKind::emargement_header, later);
    offer_reading(field, "moodle", DocKind::moodle_groups, later);
    EXPECT_THAT(field.reading, Optional(FieldsAre(" Robotique ", DocKind::dossier_scolarite, first_read)));
    EXPECT_FALSE(field.conflict);

    offer_reading(field, "Data", DocKind::emargement_header, later);
    offer_reading(field, "Réseaux", DocKind::parcours_tab, later);
    EXPECT_THAT(field.conflict, Optional(FieldsAre("Data", DocKind::emargement_header, later)));
    EXPECT_THAT(field.sources_tried,
                ElementsAre(DocKind::parcours_tab, DocKind::campus_votes, DocKind::dossier_scolarite,
                            DocKind::emargement_header, DocKind::moodle_groups));
}

TEST(ProfileReadings, AValueAgreesWithItsLongerForm) {
    const std::tuple<std::string_view, std::string_view, bool> pairs[] = {
        {"Informatique", "INFORMATIQUE (FISE)", true},
        {"15/09/2023", "15/09/2023 00:00", true},
        {"A2", "A2-B", true},
        {"  Génie \t logiciel ", "GÉNIE LOGICIEL", true},
        {"straße", "STRASSE", true},
        {"Math", "Maths", false},
        {"X", "Y", false},
        {"Génie", "Génie.logiciel", false},
        {"", "A", false},
    };
    for (auto [a, b, agree] : pairs) {
        EXPECT_EQ(readings_agree(a, b), agree) << a << " / " << b;
        EXPECT_EQ(readings_agree(b, a), agree) << b << " / " << a;
    }
}

TEST(ProfileRecord, LeavesOutAMissingCalendarAddress) {
    StudentProfile profile = new_profile("2025-01-01T10:00:00+00:00");
    const std::string written = json::write(profile);
    EXPECT_TRUE(
        written.starts_with(R"({"first_name":"","last_name":"","formation":{"reading":null,"sources_tried":[],)"))
        << written;
    EXPECT_THAT(written, testing::HasSubstr(R"("inscriptions":[],"built_at")"));
    profile.ics_address = "https://cal.norvane.example/x";
    EXPECT_TRUE(json::write(profile).starts_with(R"({"ics_address":"https://cal.norvane.example/x","first_name")"));
    EXPECT_EQ(json::read<StudentProfile>(json::write(profile)), profile);
}

TEST(DossierTab, ReadsTheValueOfEachFieldAsShown) {
    const auto fields = parse_dossier_fields(R"(
        <div id="NRVA_CAMPUS_COUR"><span class="form_fieldValue">
            Valmor&nbsp;<b>Nord</b>	centre </span></div>
        <div id="NRVA_ENTREE"><div class="form_fieldContent"><span class="form_fieldValue">01/09/2023</span></div>
            <span class="form_fieldValue">02/09/2023</span></div>
        <div id="NRVA_SORTIE"><span class="form_fieldValue"><script>var x = 1;</script> </span></div>
        <div id="NVX_LV2_CHOIX"><span class="form_fieldValue"><i>Espa</i><i>gnol</i><SCRIPT>x()</SCRIPT></span></div>
        <div id="NRVA_CHOIX_TAF1"><table><tr><td><span class="form_fieldValue">Robotique</span></table></div>
        <div id="CURS_PRI_INSC1"><span class="form_fieldValue">Prépa</span></div>)");
    EXPECT_EQ(fields.campus, "Valmor Nord centre");
    EXPECT_EQ(fields.entry_date, "01/09/2023");
    EXPECT_EQ(fields.exit_date, std::nullopt);
    EXPECT_EQ(fields.lv2, "Espagnol");
    EXPECT_EQ(fields.taf_a2, std::nullopt);
    EXPECT_EQ(fields.taf_a3, std::nullopt);
    EXPECT_EQ(fields.cursus, std::nullopt);
}

std::string year_block(std::string_view year, std::string_view level, std::string_view start, std::string_view end) {
    return "<a> " + std::string(year) + " - " + std::string(level) + " </a></td><td>x</td></tr><tr><td>Du " +
           std::string(start) + " <br>au " + std::string(end) + "</td></tr>";
}

TEST(ParcoursTab, ListsTheYearsNewestFirstAndFindsTheCurrentOne) {
    const std::string page =
        R"(<input name="ProcessNom" value="Parcours">
        <input name="ProcessNom" value="Inscription - Inscription - Cycle ingénieur">)" +
        year_block("2022", "A1", "01/09/2022", "31/08/2023") + year_block("2024", "A3", "01/09/2024", "31/08/2025") +
        year_block("2023", "A2", "01/09/2023", "31/08/2024") + year_block("2023", "A2", "01/09/2023", "31/08/2024") +
        year_block("2023", "A2 bis", "01/09/2023", "31/08/2024");
    const auto info = parse_parcours(page, "15/03/2024");
    EXPECT_THAT(info.inscriptions, ElementsAre(FieldsAre("Cycle ingénieur", 2024, "A3", "01/09/2024", "31/08/2025"),
                                               FieldsAre("Cycle ingénieur", 2023, "A2", "01/09/2023", "31/08/2024"),
                                               FieldsAre("Cycle ingénieur", 2023, "A2 bis", "01/09/2023", "31/08/2024"),
                                               FieldsAre("Cycle ingénieur", 2022, "A1", "01/09/2022", "31/08/2023")));
    EXPECT_EQ(info.current, 1);
    EXPECT_EQ(parse_parcours(page, "31/08/2025").current, 0);
    EXPECT_EQ(parse_parcours(page, "not a day").current, std::nullopt);
}

TEST(ParcoursTab, WithoutAYearThatHoldsTodayTakesTheLatestStart) {
    const std::string two =
        year_block("2024", "A2", "01/09/2024", "30/06/2025") + year_block("2023", "A1", "01/09/2023", "30/06/2024");
    EXPECT_EQ(parse_parcours(two, "15/07/2025").current, 0);
    const auto single = parse_parcours(year_block("2020", "A1", "01/09/2020", "30/06/2021"), "15/07/2025");
    EXPECT_EQ(single.current, 0);
    EXPECT_EQ(single.inscriptions[0].formation, "");

    const auto far = parse_parcours("<a>2024 - A2</a>" + std::string(601, 'x') + "Du 01/09/2024 au 30/06/2025", "x");
    EXPECT_THAT(far.inscriptions, IsEmpty());
    const auto encoded = parse_parcours(R"(<input name="ProcessNom" value="Parcours ing&eacute;nieur">)"
                                        R"(<input name="ProcessNom" value="Cycle - FISE">)",
                                        "x");
    EXPECT_THAT(encoded.inscriptions, IsEmpty());
}

// The portal's error page parses as a tab with nothing in it; only a page that is the tab is one.
TEST(RecordTabs, AreKnownByWhatTheyShowEvenEmpty) {
    const std::string error_page = "<html><title>VELD - Erreur</title><b>Erreur serveur</b></html>";
    EXPECT_FALSE(read_dossier_tab(error_page));
    const auto empty = read_dossier_tab(R"(<div id="NRVA_CHOIX_TAF2"><span class="form_fieldValue"> </span></div>)");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->taf_a3, std::nullopt);

    EXPECT_FALSE(read_parcours_tab(error_page, "15/03/2024"));
    EXPECT_TRUE(read_parcours_tab(R"(<input id="ProcessNom" value="">)", "15/03/2024"));
    EXPECT_TRUE(read_parcours_tab(year_block("2020", "A1", "01/09/2020", "30/06/2021"), "15/03/2024"));

    EXPECT_TRUE(is_whole_page(error_page));
    EXPECT_FALSE(is_whole_page(error_page.substr(0, error_page.size() - 2)));
}

TEST(ParcoursTab, ReadsDatesWithSlashes) {
    const std::pair<std::string_view, std::optional<SlashDate>> dates[] = {{"5/3/2024", SlashDate{2024, 3, 5}},
                                                                           {"31/02/2024/x", SlashDate{2024, 2, 31}},
                                                                           {"+5/3/2024", SlashDate{2024, 3, 5}},
                                                                           {"05-03-2024", std::nullopt},
                                                                           {"5/3", std::nullopt},
                                                                           {"256/1/2024", std::nullopt},
                                                                           {" 5/3/2024", std::nullopt}};
    for (const auto& [text, date] : dates) EXPECT_EQ(parse_slash_date(text), date) << text;
}

TEST(RecordTabs, TheSheetGivesTheNamesAndTheTafOfItsYear) {
    const auto header = [](std::string formation, std::string taf) {
        return SheetHeader{.last_name = " LE GUÉRIN ",
                           .first_name = "Camille",
                           .formation = std::move(formation),
                           .taf = std::move(taf)};
    };
    const auto profile_after = [](const SheetHeader& sheet) {
        StudentProfile profile = new_profile("t");
        offer_dossier_fields(profile, {.taf_a2 = "Robotique"}, "t");
        offer_sheet_header(profile, &sheet, "t");
        return profile;
    };

    const auto agreeing = profile_after(header("FISE A2", "ROBOTIQUE"));
    EXPECT_EQ(agreeing.last_name, "LE GUÉRIN");
    EXPECT_FALSE(agreeing.taf_a2.conflict);
    EXPECT_THAT(profile_after(header("FISE A2", "Data")).taf_a2.conflict,
                Optional(FieldsAre("Data", DocKind::emargement_header, "t")));
    EXPECT_THAT(profile_after(header("FISE A3", " Data ")).taf_a3.reading,
                Optional(FieldsAre("Data", DocKind::emargement_header, "t")));
    for (const auto* formation : {"FIP A1", "A2 FISE", "FISE A+", "FISE B2", ""}) {
        const auto profile = profile_after(header(formation, "Data"));
        EXPECT_THAT(profile.taf_a3.sources_tried, ElementsAre(DocKind::dossier_scolarite)) << formation;
        EXPECT_EQ(profile.first_name, "Camille");
    }
}

TEST(RecordTabs, TheParcoursGivesTheCurrentYearAndLevel) {
    StudentProfile profile = new_profile("t");
    offer_parcours(profile, parse_parcours(year_block("2024", "A2", "01/09/2024", "30/06/2025"), "01/10/2024"), "t");
    EXPECT_THAT(profile.year.reading, Optional(FieldsAre("2024 - A2", DocKind::parcours_tab, "t")));
    EXPECT_THAT(profile.formation.sources_tried, ElementsAre(DocKind::parcours_tab));
    EXPECT_FALSE(profile.formation.reading);
}

}  // namespace
}  // namespace kova::profile
