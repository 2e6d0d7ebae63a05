/*
 * Checks how a sheet header is composed from profile readings, and how agenda events are grouped
 * into week rows. Composition either returns a complete header or the list of fields it could not
 * fill with a reason for each, so the refusal cases compare whole lists of gaps. The helpers build
 * profiles and events with just the fields these checks need.
 */
#include "core/emargement/composed.hpp"

#include <gmock/gmock.h>

#include "core/emargement/week_rows.hpp"
#include "platform/json/json.hpp"

namespace kova::emargement {
namespace {

using testing::ElementsAre;

ProfileField read_as(std::string value, bool conflicting = false) {
    ProfileField field;
    field.reading = FieldReading{std::move(value), DocKind::parcours_tab, ""};
    if (conflicting) field.conflict = FieldReading{"autre", DocKind::dossier_scolarite, ""};
    return field;
}

// The third-year TAF is fixed to "robotique", so a header that shows ROBOTIQUE proves that the
// year selected taf_a3 rather than taf_a2.
StudentProfile profile(std::string year, std::string taf_a2, std::string campus) {
    StudentProfile student;
    student.year = read_as(std::move(year));
    student.taf_a2 = read_as(std::move(taf_a2));
    student.taf_a3 = read_as("robotique");
    student.campus = read_as(std::move(campus));
    return student;
}

TEST(ComposedHeader, TakesOnlyWhatSourcesWroteInThePrintedForm) {
    // Names are passed first name first, but the header stores the last name first. The long year
    // text is cut down to "FISE A2", the bracketed part of the TAF is dropped, and the campus
    // loses its accent and gains capitals.
    const auto header =
        compose_sheet_header(profile("Inscription - ingénieur - FISE A2", "RESO (réseaux)", "Kérlo"), " Ab ", "Cd");
    ASSERT_TRUE(header);
    EXPECT_EQ(*header, (SheetHeader{"Cd", "Ab", "FISE A2", "RESO", "KERLO", "", {}}));
    EXPECT_EQ(compose_sheet_header(profile("FIP A3", "", "Durais"), "A", "B")->taf, "ROBOTIQUE");

    // Every gap is reported at once, in header order. The empty profile lists no TAF gap, since
    // without a year there is no telling which TAF field applies.
    const std::pair<StudentProfile, std::vector<HeaderGap>> refused[] = {
        {profile("FISE A1", "RESO", "Kerlo"), {{HeaderField::taf, GapReason::no_source}}},
        {profile("fise a2", "RESO", "Kerlo"), {{HeaderField::formation, GapReason::not_as_printed}}},
        {profile("FISE A2", "-RESO", "Paris"),
         {{HeaderField::taf, GapReason::not_as_printed}, {HeaderField::campus, GapReason::not_as_printed}}},
        {StudentProfile{},
         {{HeaderField::formation, GapReason::no_source}, {HeaderField::campus, GapReason::no_source}}},
    };
    for (const auto& [student, gaps] : refused) EXPECT_EQ(compose_sheet_header(student, "A", "B").error(), gaps);

    // A conflict blocks the campus even though its main reading, "Kerlo", would be accepted alone.
    StudentProfile torn = profile("FISE A2", "RESO", "Kerlo");
    torn.campus = read_as("Kerlo", true);
    EXPECT_THAT(compose_sheet_header(torn, "", "").error(),
                ElementsAre(HeaderGap{HeaderField::last_name, GapReason::no_source},
                            HeaderGap{HeaderField::first_name, GapReason::no_source},
                            HeaderGap{HeaderField::campus, GapReason::sources_disagree}));
}

TEST(ComposedHeader, SiteNamesAndTheComposedSheet) {
    // A JSON number in place of a name reads as an empty name.
    const auto names = site_info_names(json::read<json::Value>(R"({"firstname":" Ab ","lastname":42})").value());
    EXPECT_EQ(names.first, "Ab");
    EXPECT_EQ(names.last, "");

    const std::vector<SheetUe> units = {{"Réseaux", "RES"}, {"", "MAT"}};
    const StudentSheet sheet = composed_sheet({"Cd", "Ab", "FISE A2", "RESO", "KERLO", "", {}}, &units);
    EXPECT_EQ(sheet.campus, "KERLO");
    EXPECT_THAT(sheet.unlabelled, ElementsAre("MAT"));
    EXPECT_TRUE(sheet.ue_shared && sheet.composed);
    EXPECT_FALSE(composed_sheet({}, nullptr).ue_shared);
}

AgendaEvent on(std::string date, std::string start = "08:00", std::string end = "09:00") {
    AgendaEvent event;
    event.title = "Cours";
    event.date = std::move(date);
    event.start = std::move(start);
    event.end = std::move(end);
    return event;
}

TEST(WeekRows, ComingWeeksFirstThenThePastFromTheMostRecent) {
    // Rows are keyed by their Monday: 11 and 12 March both fall under 20250310. The event starting
    // at "x" counts as a course but adds no time, hence 2 courses and "1:00"; the undated one
    // makes no row.
    const std::vector<AgendaEvent> year = {on("20250303"),      on("20250317"), on("20250311"),
                                           on("20250312", "x"), on("20250324"), on("bad")};
    const auto rows = week_rows(year, {}, {}, "20250310");
    std::vector<std::string> keys;
    for (const auto& row : rows) keys.push_back(row.key);
    EXPECT_THAT(keys, ElementsAre("20250310", "20250317", "20250324", "20250303"));
    EXPECT_EQ(rows[0], (WeekCoverage{11, "10/03/2025", "14/03/2025", "20250310", 2, "1:00", true}));
}

TEST(WeekRows, TheFirstWeekIsTheSchoolsOwn) {
    AgendaEvent first = on("20250303");
    // A blank teacher counts as no teacher, so the default replaces it.
    first.teachers = {" "};
    AgendaEvent later = on("20250310");
    const auto labelled = event_ue_codes(std::vector{first, later}, "20250303");
    EXPECT_EQ(labelled[0].ue_code, "Rentrée");
    EXPECT_THAT(labelled[0].teachers, ElementsAre("Scolarité"));
    EXPECT_EQ(labelled[1], later);
}

}  // namespace
}  // namespace kova::emargement
