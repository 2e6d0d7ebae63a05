/*
 * Follows the pairing of course titles with unit codes, from a student's own list to the codes put
 * on agenda events. Titles are compared through a normalised key, and a title whose key is empty,
 * such as "--", is ignored. A student's own usable answers win over those shared by others, and
 * both win over the automatic title matcher. What is left without a code is tallied as questions
 * to ask, and typed codes end up as extra rows in the unit block.
 */
#include "core/emargement/pairings.hpp"

#include <gmock/gmock.h>

namespace kova::emargement {
namespace {

using testing::ElementsAre;

AgendaEvent course(std::string title, std::string date = "20250310", std::string code = "") {
    AgendaEvent event;
    event.title = std::move(title);
    event.date = std::move(date);
    event.ue_code = std::move(code);
    return event;
}

// The unit list used by the tests below: ALG1 and RES2 are the codes that count as being on the
// sheet.
const std::vector<SheetUe> sheet = {{"Algorithmique", "ALG1"}, {"Réseaux", "RES2"}};

TEST(TitlePairings, EditingKeepsOneAnswerForEachKey) {
    std::vector<TitlePairing> list = pair_title({}, "Probabilités", "P1");
    list = pair_title(list, "Chimie", "C1");
    // Accents, capitals and the "TD2" suffix do not change the key, so this replaces the earlier
    // "Probabilités" entry. The new entry goes to the end of the list, with its title trimmed.
    list = pair_title_typed(list, " PROBABILITES TD2 ", "P2");
    EXPECT_THAT(list, ElementsAre(TitlePairing{"Chimie", "C1", false}, TitlePairing{"PROBABILITES TD2", "P2", true}));
    EXPECT_EQ(pair_title(list, "--", "X"), list);
    EXPECT_EQ(unpair_code(list, "--"), list);
    EXPECT_THAT(unpair_code(list, "chimie"), ElementsAre(TitlePairing{"PROBABILITES TD2", "P2", true}));
}

TEST(TitlePairings, ResolvingAgainstTheSheet) {
    // A code found on the sheet takes the sheet's spelling and loses its typed mark. One that is
    // absent is accepted, in capitals, if the student typed it.
    EXPECT_EQ(resolve_pairing_code({"Algo", " alg1 ", true}, sheet), (ResolvedPairing{"algo", "ALG1", false}));
    EXPECT_EQ(resolve_pairing_code({"Algo", "xyz9", false}, sheet), std::nullopt);
    EXPECT_EQ(resolve_pairing_code({"Algo", "xyz9", true}, sheet), (ResolvedPairing{"algo", "XYZ9", true}));
    EXPECT_EQ(resolve_pairing_code({"Algo", "", true}, sheet), std::nullopt);

    // "Algo" and "algo!" share a key and the later one wins. An empty code is a real answer,
    // meaning no unit: it gives chimie no code but still counts as answered. Bio's code is neither
    // on the sheet nor typed, so it counts as no answer.
    const std::vector<TitlePairing> list = {{"Algo", "ALG1"}, {"Chimie", ""}, {"algo!", "RES2"}, {"Bio", "nope"}};
    EXPECT_EQ(pairing_codes(list, sheet), (std::map<std::string, std::string>{{"algo", "RES2"}}));
    EXPECT_EQ(own_answer_keys(list, sheet), (std::set<std::string>{"algo", "chimie"}));
}

TEST(SharedAnswers, TallyByDistinctVoters) {
    // Stored entries join title and voter with the byte 1, and the value carries a leading "~"
    // when the code was typed.
    const auto entry = [](std::string title, std::string voter, std::string value) {
        return read_answer_entry(title + '\x01' + voter, value).value();
    };
    EXPECT_EQ(read_answer_entry("no separator", "X"), std::nullopt);
    EXPECT_EQ(format_or_copy("", true), "~");
    // Reading strips a single "~", so a code that itself begins with one survives the round trip.
    // The split happens at the first separator, and a later one stays in the voter's name.
    const auto typed = read_answer_entry("T\x01v\x01w", format_or_copy("~X", true)).value();
    EXPECT_EQ(typed.code, "~X");
    EXPECT_EQ(typed.voter, "v\x01w");
    EXPECT_TRUE(typed.typed);

    // Voter 2 answers twice for algo but counts once, so INF210 has two votes against one. Tie has
    // two codes at two votes each and is left out rather than settled arbitrarily. For Typed, one
    // typed vote is enough to mark the result as typed.
    const std::vector<AnswerEntry> entries = {
        entry("Algo", "1", "inf210"), entry("algo", "2", "INF210"), entry("Algo", "2", "INF210"),
        entry("Algo", "3", "~OTHER"), entry("Tie", "1", "A"),       entry("Tie", "2", "A"),
        entry("Tie", "3", "B"),       entry("Tie", "4", "B"),       entry("Tie", "5", "C"),
        entry("Blank", "1", "  "),    entry("--", "1", "X"),        entry("Typed", "1", "~ABC"),
        entry("Typed", "2", "ABC")};
    EXPECT_THAT(tally_shared_answers(entries),
                ElementsAre(SharedAnswer{"algo", "INF210", 2, false}, SharedAnswer{"typed", "ABC", 2, true}));
    EXPECT_THAT(tally_shared_answers({}), testing::IsEmpty());
}

TEST(SharedAnswers, OwnAnswersComeFirst) {
    const std::vector<TitlePairing> own = {{"Algo", "ALG1"}, {"Bio", "nope"}};
    const std::vector<SharedAnswer> shared = {
        {"algo", "RES2", 3, false}, {"bio", "RES2", 1, false}, {"--", "X", 1, false}};
    // Algo is already answered by the student, so its shared answer is dropped. Bio's own code is
    // unusable, which lets the shared one in after it; the own entry still stays in the list.
    EXPECT_THAT(effective_pairings(own, shared, sheet),
                ElementsAre(own[0], own[1], TitlePairing{"bio", "RES2", false}));
}

TEST(WeekMatching, PairingsOverrideTheMatcher) {
    const std::vector<AgendaEvent> events = {course("Algorithmique"), course("Chimie"), course("Physique")};
    // By its title alone the first course would get ALG1, as the last check shows.
    const std::vector<TitlePairing> pairings = {{"Algorithmique", "RES2"}, {"Chimie", "chi9", true}};
    const auto coded = assign_event_ues(events, sheet, pairings);
    EXPECT_EQ(coded[0].ue_code, "RES2");
    EXPECT_EQ(coded[1].ue_code, "CHI9");
    EXPECT_EQ(coded[2].ue_code, "");
    EXPECT_EQ(assign_event_ues(events, sheet, {})[0].ue_code, "ALG1");
}

TEST(WeekMatching, UncodedTitles) {
    // The algorithm course matches the sheet by itself and Anglais already has a code, so neither
    // is asked about.
    const std::vector<AgendaEvent> events = {course("Chimie"),
                                             course("Chimie", "20250317"),
                                             course("Physique"),
                                             course("Physique"),
                                             course("Biologie"),
                                             course("Algorithmique"),
                                             course("Anglais", "x", "ANG"),
                                             course("Mécanique", "20250317")};
    const std::vector<TitlePairing> own = {{"Biologie", ""}};
    const std::vector<SharedAnswer> shared = {{"chimie", "res2", 2, true}, {"mecanique", "NOPE", 4, false}};
    // Unanswered titles come first, then answered ones, each group with the larger number of slots
    // first. The shared code for mecanique is not on the sheet, so its four votes are shown as
    // zero.
    const auto tallies = match_sheet_ues(events, sheet, own, shared, std::nullopt);
    ASSERT_EQ(tallies.size(), 4U);
    EXPECT_EQ(tallies[0].key, "physique");
    EXPECT_EQ(tallies[0].slots, 2U);
    EXPECT_EQ(tallies[1].key, "mecanique");
    EXPECT_EQ(tallies[1].voters, 0U);
    EXPECT_EQ(tallies[2], (VoteTally{"Chimie", "chimie", 2, "RES2", false, false, "RES2", 2, true, true}));
    EXPECT_EQ(tallies[3], (VoteTally{"Biologie", "biologie", 1, "", true, false, "", 0, false, true}));

    // A title whose uncoded courses all fall in the given week is not asked about.
    const auto this_week = match_sheet_ues(events, sheet, own, shared, "20250310");
    // Physique and Biologie occur in that week alone and drop out. Chimie also has a course on 17
    // March, so it stays and keeps both of its slots.
    EXPECT_THAT(this_week, ElementsAre(testing::Field(&VoteTally::key, "mecanique"),
                                       testing::AllOf(testing::Field(&VoteTally::key, "chimie"),
                                                      testing::Field(&VoteTally::slots, 2U))));
    // A sheet whose units have only blank codes offers nothing to choose from, so no title is
    // listed.
    EXPECT_THAT(match_sheet_ues(events, std::vector<SheetUe>{{"Chimie", " "}}, own, shared, std::nullopt),
                testing::IsEmpty());
}

TEST(WeekMatching, TypedCodesJoinTheUnitBlockOnce) {
    const std::vector<AgendaEvent> events = {course("", "20250310", "chi9"), course("Chimie TP", "20250310", "CHI9"),
                                             course("Algo", "20250310", "alg1"), course("Bio", "20250310", "BIO1")};
    const std::vector<TitlePairing> pairings = {{"Chimie", "CHI9", true}, {"Algo", "alg1", true}};
    // "chi9" and "CHI9" are one code and add one row. ALG1 is already on the sheet, and BIO1 has
    // no typed pairing behind it, so neither adds a row.
    EXPECT_THAT(ue_block_rows(sheet, events, pairings),
                ElementsAre(sheet[0], sheet[1], SheetUe{"code saisi hors feuille de scolarité", "CHI9"}));
    EXPECT_EQ(ue_block_rows(sheet, events, {}), sheet);
}

}  // namespace
}  // namespace kova::emargement
