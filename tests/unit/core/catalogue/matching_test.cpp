/*
 * Checks how free text is tied to courses: unit codes are recognised and looked up, then titles
 * are compared word by word with course sheets and Moodle courses. An event tries a code first, an
 * acronym next and shared words last, so a surer sign beats a vaguer one. The word matchers demand
 * a minimum share of the title's words and give no match below it.
 */
#include <utility>

#include <gmock/gmock.h>

#include "core/catalogue/moodle_matching.hpp"
#include "core/catalogue/sheet_matching.hpp"
#include "core/catalogue/unit_codes.hpp"

namespace kova::catalogue {
namespace {

using testing::ElementsAre;
using Case = std::pair<std::string_view, std::string_view>;

TEST(UnitCodes, OnlyWellShapedCodesAreKnown) {
    const UeListEntry catalogue[] = {{"INF110"}, {"INNOVA22"}, {"AB1"}, {"ABCDEFGHIJ123"},
                                     {"1NF110"}, {"Inf110"},   {""}};
    EXPECT_THAT(known_ue_codes(catalogue), ElementsAre("INF110", "INNOVA22"));
}

TEST(UnitCodes, TypedCodesAreTrimmedAndUpperCased) {
    // Upper-casing comes before the check of the letters: ß becomes SS and passes, while É stays
    // outside the accepted set. 32 characters are allowed, 33 are not.
    const std::pair<std::string, std::optional<std::string>> typed[] = {{" ab-12 ", "AB-12"},
                                                                        {"x_1", "X_1"},
                                                                        {std::string(32, 'a'), std::string(32, 'A')},
                                                                        {std::string(33, 'a'), std::nullopt},
                                                                        {"AB.12", std::nullopt},
                                                                        {"  ", std::nullopt},
                                                                        {"", std::nullopt},
                                                                        {"a b", std::nullopt},
                                                                        {"straße", "STRASSE"},
                                                                        {"é1", std::nullopt}};
    for (const auto& [code, parsed] : typed) EXPECT_EQ(parse_ue_code(code), parsed) << code;
}

TEST(UnitCodes, TheFirstKnownCodeOfATextWins) {
    const CodeSet known{"INF110", "INF113", "AB10"};
    // An unknown INF112 falls back to INF110, its last digit set to zero, but INF113 is known and
    // stays itself. A code must start its word, and é counts as a letter before it.
    const Case phrases[] = {{"TD INF\u00a0110", "INF110"},
                            {"INF112", "INF110"},
                            {"INF113", "INF113"},
                            {"XY99 AB10 (INF110)", "AB10"},
                            {"inf110", ""},
                            {"XXXINF110", ""},
                            {"éINF110", ""},
                            {"INF120", ""}};
    for (const auto& [phrase, code] : phrases)
        EXPECT_EQ(find_known_ue_code(phrase, known).value_or(""), code) << phrase;
}

TEST(UnitCodes, EventsResolveByCodeThenAcronymThenWords) {
    const UeListEntry catalogue[] = {{.code = "INF110"},
                                     {.code = "LANG100", .title = "Anglais S6"},
                                     {.code = "LANG110", .title = "Anglais S7 "},
                                     {.code = "SPO110", .title = "Sport S7"}};
    const FicheMatchDoc index[] = {{.code = "SIG110", .tokens = {"signal"}}, {.code = "WRONG", .tokens = {"lang"}}};
    // "LANG S7" needs both the acronym and the semester, which rules out LANG100 with its S6, and
    // it never reaches the word index, where "lang" would give WRONG. The codes come out in their
    // own order, not that of the events.
    const AgendaEvent events[] = {
        {.title = "Signal", .subtitle = "INF 110"}, {.title = "Signal"}, {.title = "LANG S7"}, {.title = "spo S7"}};
    EXPECT_THAT(resolve_event_codes(events, catalogue, index), ElementsAre("INF110", "LANG110", "SIG110"));
}

TEST(SheetMatching, ASheetKeepsItsTellingWordsOnce) {
    const CourseSheet sheet{.title = "Réseaux et protocoles avancés",
                            .keywords = "Data dans TCP",
                            .contents = "PROTOCOLES, projet",
                            .prerequisites = "ignored",
                            .stakes = "last",
                            .learning_outcomes = "routage"};
    // Accented letters split words here, so "Réseaux" leaves "seaux". Short or common words are
    // dropped, as are repeats, and the prerequisites are not read. The stakes come after the
    // learning outcomes.
    EXPECT_THAT(fiche_match_tokens(sheet), ElementsAre("seaux", "protocoles", "avanc", "data", "routage", "last"));
}

TEST(SheetMatching, ATitleNeedsThreeWordsInFive) {
    const FicheMatchDoc index[] = {{.code = "EMPTY"},
                                   {.code = "FIRST", .tokens = {"aaaa", "bbbb", "cccc"}},
                                   {.code = "SECOND", .tokens = {"aaaa", "bbbb", "cccc", "ffff"}}};
    // Three words of five are just enough, and the first sheet wins a tie. Repeated words count
    // once: "aaaa aaaa dddd" scores 1 of 2, not 2 of 3, and fails.
    const Case titles[] = {{"aaaa bbbb cccc dddd eeee", "FIRST"},
                           {"aaaa ffff", "SECOND"},
                           {"2025-Cours pour AAAA", "FIRST"},
                           {"aaaa aaaa dddd", ""},
                           {"2025--", ""}};
    for (const auto& [title, code] : titles) EXPECT_EQ(match_fiche_index(title, index).value_or(""), code) << title;
}

TEST(MoodleMatching, ATitleNeedsTwoWordsInFive) {
    const MoodleCourse courses[] = {{.fullname = "Réseaux mobiles", .shortname = "RES110", .viewurl = "first"},
                                    {.fullname = "Réseaux électriques", .shortname = "ENE130", .viewurl = "second"}};
    // Unlike in the sheets, accents are folded and part of a word is enough, so "RÉSEAU" finds
    // "Réseaux". With the short name, 2 words of 5 match ENE130; 1 of 3 is too few, and "re se" is
    // too short to count.
    const Case titles[] = {{"RÉSEAU", "first"},
                           {"TD 1 : réseaux (ÉLECTRIQUES)", "second"},
                           {"ene130-réseaux aaa bbb ccc", "second"},
                           {"réseaux aaa bbb", ""},
                           {"re se", ""}};
    for (const auto& [title, url] : titles) EXPECT_EQ(match_moodle_course(title, courses).value_or(""), url) << title;
}

}  // namespace
}  // namespace kova::catalogue
