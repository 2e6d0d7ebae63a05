/*
 * Records students' course-code answers and reads them back through a test application's cache.
 * The campus and taf of the sheet choose the shared record, while the user id chooses the
 * student's own list. The tests follow an answer into both places, then withdraw it, race twelve
 * writers, and stop the cache server between two writes.
 */
#include "modules/emargement/pairing_store.hpp"

#include <gmock/gmock.h>

#include "cache/keys.hpp"
#include "platform/tasks.hpp"
#include "support/redis_server.hpp"
#include "support/test_app.hpp"

namespace kova::emargement {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

StudentSheet sheet_of_kerlo() {
    StudentSheet sheet;
    sheet.campus = "KERLO";
    sheet.header.taf = "RESO";
    sheet.ue = {{"Réseaux", "RES110"}};
    return sheet;
}

TEST(PairingStore, KeepsTheAnswerAndVotesUnderAnIdOfThatRecord) {
    const TestApp test(test_options({{"KOVA_ADMINS", "1"}}));
    const StudentSheet sheet = sheet_of_kerlo();
    // The titles and codes differ in case, accent and the TD2 ending, yet both answers must fold
    // into the single shared pair reseaux and RES110.
    ASSERT_TRUE(record_answer(test.app, "42", sheet, {.title = "Réseaux TD2", .code = "res110"}));
    ASSERT_TRUE(record_answer(test.app, "1", sheet, {.title = "Réseaux", .code = "RES110"}));
    EXPECT_THAT(record_answer(test.app, "42", sheet, {.title = "Projet", .code = "PRJ1", .typed = true}).value(),
                ElementsAre(TitlePairing{"Réseaux TD2", "res110", false}, TitlePairing{"Projet", "PRJ1", true}));

    const auto pairings = load_title_pairings(test.app, "42", &sheet);
    EXPECT_THAT(pairings.own, SizeIs(2));
    // A student's hand-written code stays theirs; the two picked ones count as one answer of two voters.
    EXPECT_THAT(pairings.shared, ElementsAre(SharedAnswer{"reseaux", "RES110", 2, false}));
    const auto fields = test.app.cache.hgetall("emarg:ue-shared:kerlo:reso");
    ASSERT_THAT(fields, SizeIs(2));
    // What follows the \x01 byte must be 24 characters long. Without that byte, npos + 1 would
    // wrap to 0 and the whole field name would be measured.
    EXPECT_EQ(fields[0].first.substr(fields[0].first.find('\x01') + 1).size(), 24U);
    EXPECT_NE(voter_id("emarg:ue-shared:kerlo:reso", "42"), voter_id("emarg:ue-shared:valmor:reso", "42"));

    // An answer without a code withdraws the title. Here "réseaux" must also match the stored
    // "Réseaux TD2", and once the last entry goes, the key goes too.
    ASSERT_TRUE(record_answer(test.app, "42", sheet, {.title = "réseaux"}));
    ASSERT_TRUE(record_answer(test.app, "42", sheet, {.title = "Projet"}));
    EXPECT_FALSE(test.app.cache.exists(keys::title_pairings("42")));
}

TEST(PairingStore, ChangesAtOnceAreAllKept) {
    const TestApp test;
    const StudentSheet sheet = sheet_of_kerlo();
    // The twelve titles differ, so a writer that overwrote another's change would leave fewer than
    // twelve entries.
    parallel_for(12, 12, [&](std::size_t index) {
        const auto recorded =
            record_answer(test.app, "42", sheet, {.title = "Cours " + std::to_string(index), .code = "RES110"});
        EXPECT_TRUE(recorded);
    });
    EXPECT_THAT(load_title_pairings(test.app, "42", &sheet).own, SizeIs(12));
}

TEST(PairingStore, WritesNothingWhenTheListCannotBeRead) {
    RedisServer redis;
    const TestApp test(redis.backing(test_options()));
    const StudentSheet sheet = sheet_of_kerlo();
    ASSERT_TRUE(record_answer(test.app, "42", sheet, {.title = "Réseaux", .code = "RES110"}));
    // A list that cannot be read must not pass for an empty one, or the next write would replace
    // what the student had.
    redis.stop();
    EXPECT_EQ(record_answer(test.app, "42", sheet, {.title = "Chimie", .code = "RES110"}).error(),
              PairingRefusal::unavailable);
    redis.start();
    EXPECT_TRUE(record_answer(test.app, "42", sheet, {.title = "Chimie", .code = "RES110"}));
}

}  // namespace
}  // namespace kova::emargement
