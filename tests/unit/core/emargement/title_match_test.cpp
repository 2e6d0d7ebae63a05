/*
 * Checks how agenda events get the unit codes of a sheet by comparing titles and codes.
 * normalize_title and fold_text bring text to a common form without case or accents.
 * match_event_codes then tries the event's own code, its title against the labels, abbreviations
 * and shared words, and leaves the code empty when the evidence is weak or tied.
 */
#include "core/emargement/title_match.hpp"

#include <gmock/gmock.h>

namespace kova::emargement {
namespace {

using testing::ElementsAre;

AgendaEvent event(std::string title, std::string code = "") {
    AgendaEvent e;
    e.title = std::move(title);
    e.ue_code = std::move(code);
    return e;
}

// Matches a single event through a span of length one; front() relies on the matcher returning one
// event for each it is given.
std::string code_for(const AgendaEvent& e, const std::vector<SheetUe>& sheet) {
    return match_event_codes(std::span(&e, 1), sheet).front().ue_code;
}

TEST(TitleTokens, DropTrailingGroupMarksButNeverTheFirstToken) {
    // Marks such as TD2, G1 or a lone A are cut from the end, but a bare number stays, which also
    // keeps "groupe 2" whole. TD1 alone survives because the first token is never cut; otherwise
    // such a title would have no key.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Anglais TD2", "anglais"},
        {"Analyse G1", "analyse"},
        {"Réseaux groupe2", "reseaux"},
        {"Physique A", "physique"},
        {"Mathématiques 2", "mathematiques 2"},
        {"Anglais groupe 2", "anglais groupe 2"},
        {"TD1", "td1"},
        {"TD", "td"},
        {"  Probabilités – TD2 ", "probabilites"},
        {"PROBABILITES G1", "probabilites"},
    };
    for (auto [title, key] : cases) EXPECT_EQ(normalize_title(title), key) << title;
    EXPECT_EQ(normalize_title(" – "), std::nullopt);
    EXPECT_EQ(fold_text("  Évènement "), "evenement");
}

TEST(MatchEventCodes, OwnCodeThenTitleThenOwnCode) {
    const std::vector<SheetUe> sheet = {{"Algorithmique avancée", "UE12"},
                                        {"Algorithmique", "UE10"},
                                        {"Ignored second label", "UE12"},
                                        {"No code", "  "}};
    // Codes are compared without case or outer blanks, and the result takes the sheet's spelling.
    EXPECT_EQ(code_for(event("Anything", " ue12 "), sheet), "UE12");
    // XYZ9 is not on the sheet, so the title decides and replaces it.
    EXPECT_EQ(code_for(event("Algorithmique avancée TD3", "XYZ9"), sheet), "UE12");
    EXPECT_EQ(code_for(event("Algorithmique avancée"), sheet), "UE12");
    EXPECT_EQ(code_for(event("Algorithmique des graphes"), sheet), "UE10");
    // A code keeps its first label only: UE12 already belongs to "Algorithmique avancée", so this
    // label matches nothing.
    EXPECT_EQ(code_for(event("Ignored second label"), sheet), "");
    // With no match, the event's own code is kept and trimmed; a code made of blanks is left as it
    // was.
    EXPECT_EQ(code_for(event("", " OWN1 "), sheet), "OWN1");
    EXPECT_EQ(code_for(event("Chimie", "  "), sheet), "  ");
    // Without any code on the sheet, events are copied untouched.
    EXPECT_EQ(code_for(event("Chimie", " x "), {{"Chimie", ""}}), " x ");
}

TEST(MatchEventCodes, TiesGiveNoCode) {
    EXPECT_EQ(code_for(event("Anglais oral"), {{"Anglais", "ANG1"}, {"Anglais écrit", "ANG2"}}), "ANG1");
    // Two codes under the same label fit equally well, and neither is picked.
    EXPECT_EQ(code_for(event("Anglais oral"), {{"Anglais", "ANG1"}, {"Anglais", "ANG2"}}), "");
}

TEST(MatchEventCodes, GenericLabelsNeedTheCodesLetters) {
    // "Projet" alone says too little, so the letters of the code must be in the title too: PROJET
    // is, UE is not.
    EXPECT_EQ(code_for(event("Projet tutoré"), {{"Projet", "PROJET-2"}}), "PROJET-2");
    EXPECT_EQ(code_for(event("Projet tutoré"), {{"Projet", "UE452"}}), "");
}

TEST(MatchEventCodes, AbbreviationsOfThreeWordsOrMore) {
    const std::string title = "Introduction aux Bases de Données";
    // Small words such as "aux" and "de" are skipped. IBD takes one letter from each of
    // Introduction, Bases and Données, INBADO takes two, and BADO fails because it leaves out the
    // first word.
    EXPECT_EQ(code_for(event(title), {{"", "IBD12"}}), "IBD12");
    EXPECT_EQ(code_for(event(title), {{"", "INBADO"}}), "INBADO");
    EXPECT_EQ(code_for(event(title), {{"", "BADO"}}), "");
    EXPECT_EQ(code_for(event("Génie logiciel"), {{"", "GL3"}}), "");
}

TEST(MatchEventCodes, SharedSignificantWords) {
    const std::string title = "Séminaire recherche opérationnelle";
    // The first label shares two words with the title and the second only one, so RO wins.
    EXPECT_EQ(code_for(event(title), {{"Recherche opérationnelle", "RO"}, {"Recherche documentaire", "RD"}}), "RO");
    // Each label shares a single word, which gives no winner.
    EXPECT_EQ(code_for(event(title), {{"Recherche", "R1"}, {"Opérationnelle", "R2"}}), "");
    EXPECT_EQ(code_for(event("Semaine de cours"), {{"Cours", "C1"}}), "");
}

TEST(MatchEventCodes, KeepsOneEventForEach) {
    const std::vector<AgendaEvent> events = {event("A"), event("B"), event("C")};
    // Unmatched events stay in the result at their own index, so callers can pair input and output
    // by position.
    const auto matched = match_event_codes(events, std::vector<SheetUe>{{"B", "UEB"}});
    EXPECT_THAT(matched, testing::SizeIs(3));
    EXPECT_EQ(matched[1].ue_code, "UEB");
    EXPECT_EQ(matched[0].title, "A");
}

}  // namespace
}  // namespace kova::emargement
