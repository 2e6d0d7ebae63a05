/*
 * Checks how a course page becomes a sheet: labels are found in the markup and the value block
 * after each is read as text, a number or a list of people. The helpers build one labelled field
 * and one person link, which the tests join into pages. A part that cannot be read leaves its
 * default.
 */
#include "core/catalogue/course_sheet.hpp"

#include <fmt/core.h>
#include <gmock/gmock.h>

namespace kova::catalogue {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

std::string field(std::string_view label, std::string_view value) {
    return fmt::format(R"(<span>{}</span><div class="valeur_champ">{}</div>)", label, value);
}

std::string person(std::string_view id, std::string_view name) {
    return fmt::format(R"(<a onclick="showUsrDossier({}); return false;"> {} </a>)", id, name);
}

TEST(CourseSheet, ReadsLabelledFields) {
    // The title keeps its entity, while the contents lose their tags and turn <br /> into a line
    // break. The link without an id is no person. After the English heading, "Prerequisites" fills
    // the English field and leaves the other empty.
    const CourseSheet sheet = parse_course_sheet(
        R"(<span class="code"> ING-INF110-2025 </span><h2><span>R&amp;D</span></h2>)" + field("Crédits (ECTS)", "2,5") +
        field("Équipe pédagogique", person("7", "A. Martin") + person("", "Personne") + person("9", "B. Durand")) +
        field("Contenus de l'UE", "<p>Bases<br />Études de <b>cas</b></p>") + "Description en anglais" +
        field("Prerequisites", "None"));

    EXPECT_EQ(sheet.code, "INF110");
    EXPECT_EQ(sheet.title, "R&amp;D");
    EXPECT_EQ(sheet.credits, 2.5);
    EXPECT_THAT(sheet.teaching_team, ElementsAre(FieldsAre("7", "A. Martin"), FieldsAre("9", "B. Durand")));
    EXPECT_EQ(sheet.contents, "Bases\nÉtudes de cas");
    EXPECT_EQ(sheet.prerequisites, "");
    EXPECT_EQ(sheet.prerequisites_en, "None");
    EXPECT_EQ(parse_course_sheet(field("Crédits (ECTS)", "5 ECTS")).credits, 0);
}

TEST(CourseSheet, PeopleEndWithTheirWindowOrWithACutPage) {
    // The value block is never closed here, as on a page cut short. In the second page B lies
    // beyond 1,500 spaces, outside the stretch searched for people.
    const std::string start = R"(Responsable(s)<div class="valeur_champ">)" + person("7", "A");
    for (const std::string& page : {start, start + std::string(1500, ' ') + person("9", "B") + "</div>"}) {
        EXPECT_THAT(parse_course_sheet(page).coordinators, ElementsAre(FieldsAre("7", "A")));
    }
}

}  // namespace
}  // namespace kova::catalogue
