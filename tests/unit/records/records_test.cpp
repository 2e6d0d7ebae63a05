#include <gtest/gtest.h>

#include "platform/json/value.hpp"
#include "records/capture_store.hpp"
#include "records/events.hpp"
#include "records/moodle.hpp"
#include "records/pairing.hpp"
#include "records/profile.hpp"
#include "records/session.hpp"
#include "records/sheets.hpp"
#include "records/stats.hpp"

namespace kova {
namespace {

using Cases = std::initializer_list<std::pair<std::string, std::string>>;

/// The text as it is written after being read, or else why it does not read, without the position.
template <class T>
std::string reread(std::string_view text) {
    const auto value = json::read<T>(text);
    return value ? json::write(*value) : value.error().message.substr(0, value.error().message.find(" at line"));
}

TEST(SessionRecord, ReadsWithoutItsLaterMembers) {
    const std::string auth = json::write(AuthSessionInner::make({{"b", "2"}, {"a", "1"}}, "https://veld"));
    EXPECT_EQ(auth, R"({"cookies":{"a":"1","b":"2"},"cookie_header_str":"a=1; b=2","base_url":"https://veld"})");

    const std::string start = R"({"auth":)" + auth + R"(,"asp_token":"t","user_id":"42","group_id":"7",)";
    const Cases cases = {
        {start + R"("ical_url":"","moodle_token":"m"})",
         start + R"("username":"","ical_url":"","moodle_token":"m","display_name":"","csrf_token":"","created_at":0})"},
        {start + R"("ical_url":""})", "missing field `moodle_token`"},
        {R"({"auth":null})", "invalid type: null, expected struct AuthSessionInner"},
        {"[" + auth + R"(,"t","42","7"])", "invalid length 5, expected struct UserSession with 10 elements"},
    };
    for (const auto& [text, outcome] : cases) EXPECT_EQ(reread<UserSession>(text), outcome);
}

TEST(EventRecords, NameTheStatusThatAFeedWasRefusedWith) {
    using Kind = IcalFetchError::Kind;
    EXPECT_EQ((IcalFetchError{Kind::http, 404}).message(), "l'école a refusé l'adresse (404 Not Found)");
    EXPECT_EQ((IcalFetchError{Kind::http, 530}).message(), "l'école a refusé l'adresse (530 <unknown status code>)");
}

TEST(MoodleRecords, KeepOnlyEntriesWithAnIntegerIdAndBothNames) {
    const auto course = [](std::string_view entry) {
        return moodle_course_from_entry(json::read<json::Value>(entry).value(), "https://moodle");
    };
    EXPECT_EQ(course(R"({"id":12,"fullname":"Algèbre","shortname":"ALG"})"),
              (MoodleCourse{12, "Algèbre", "ALG", "https://moodle/course/view.php?id=12"}));
    for (const std::string id : {"12.0", "\"12\"", "9223372036854775808"}) {
        EXPECT_FALSE(course(R"({"fullname":"a","shortname":"b","id":)" + id + "}")) << id;
    }
    EXPECT_FALSE(course(R"({"id":12,"fullname":"a"})"));
}

TEST(ProfileRecords, LeaveOutAnAbsentAddressAndNameTheirSources) {
    StudentProfile profile{.campus = {.sources_tried = {DocKind::dossier_scolarite}}};
    const std::string text = json::write(profile);
    EXPECT_TRUE(text.starts_with(R"({"first_name":)"));
    EXPECT_TRUE(text.contains(R"("campus":{"reading":null,"sources_tried":["DossierScolarite"],"conflict":null})"));
    EXPECT_TRUE(json::read<StudentProfile>(text) == profile);

    profile.ics_address = "";
    EXPECT_TRUE(json::read<StudentProfile>(json::write(profile)) == profile);
}

TEST(StatsRecord, WritesPairsAndTriplesAsArrays) {
    const std::string text =
        json::write(ScheduleStats{.event_type_hours = {{"Cours", 3, {"CM"}}}, .top_rooms = {{"B1", 2}}});
    EXPECT_TRUE(text.contains(R"("event_type_hours":[["Cours",3.0,["CM"]]],"top_rooms":[["B1",2]])")) << text;
    EXPECT_TRUE(text.ends_with(R"("missing_type":{"slots":0,"hours":0.0},"ue_from_sheet":false})")) << text;
}

TEST(SheetRecords, FindTheCaseOfALookupWhereverItsTagStands) {
    const std::string unreadable = R"({"status":"unreadable","filename":"f","campus":"KERLO","reason":"no_text"})";
    const Cases cases = {
        {R"({"campus":"KERLO","x":{"status":1},"status":"unreadable","filename":"f","reason":"no_text"})", unreadable},
        {R"(["unreadable","f","KERLO","no_text"])", unreadable},
        {R"({"status":"unreadable","filename":"f","campus":""})", "missing field `reason`"},
        {R"({"status":"lost"})", "unknown variant `lost`, expected one of `ready`, `not_published`, `unreadable`"},
        {R"({"status":"ready","status":"ready"})", "duplicate field `status`"},
        {"{}", "missing field `status`"},
        {"[]", "missing field `status`"},
        {"null", "invalid type: null, expected internally tagged enum SheetLookup"},
    };
    for (const auto& [text, outcome] : cases) EXPECT_EQ(reread<SheetLookup>(text), outcome);

    const SheetLookup ready = StudentSheet{.header = {.ue = {{"Algèbre", "ALG"}}}, .composed = true};
    EXPECT_TRUE(json::read<SheetLookup>(json::write(ready)) == ready);
}

TEST(SheetRecords, SortTheTagOfAStatusAmongItsKeys) {
    EXPECT_EQ(json::write(std::vector<SheetStatus>{HeaderComposed{}, HeaderRefused{}, NoProfile{}}),
              R"([{"campus":"","formation":"","status":"ready","taf":"","ue_empty":false,"ue_shared":false},)"
              R"({"missing":[],"status":"refused"},{"status":"no_profile"}])");
}

TEST(PairingRecords, DigestBothTextsWithNothingBetween) {
    EXPECT_EQ(pair_digest("ab", "c"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

const std::string canonical_capture =
    R"({"version":1,"surface_width":600.0,"surface_height":200.0,"pointer_type":"pen","has_pressure":false,)"
    R"("strokes":[{"points":[{"x":10.5,"y":20.0,"t":0.0,"p":0.5},{"x":12.0,"y":21.25,"t":16.667,"p":0.5}]}]})";

TEST(SignatureRecords, WriteTheSameBytesHoweverTheCaptureWasPosted) {
    EXPECT_EQ(
        reread<SignatureCapture>(R"({"strokes": [{"points": [[10.50, 20, 0], {"t": 16.667, "y": 21.25, "x": 12}]}],
        "extra": 1, "has_pressure": false, "pointer_type": "p\u0065n", "surface_height": 2e2, "surface_width": 600,
        "version": 1})"),
        canonical_capture);
}

TEST(CaptureStoreRecords, TellAnEnvelopeFromAListAndFromALoneCapture) {
    const std::string stored = R"({"capture":)" + canonical_capture + R"(,"captured_at":1,"expires_at":2})";
    const std::string list = R"({"captures":[)" + stored + "]}";
    const std::string envelope = R"({"v":1,"n":"a","c":"b"})";
    const std::string refused = "data did not match any variant of untagged enum Record";
    const Cases cases = {
        {list, list},
        {stored, list},
        {R"({"captures":[],"v":1,"k":null,"n":"a","c":"b"})", envelope},
        {R"([1,null,"a","b"])", envelope},
        {"[" + stored + "]", refused},
        {"[[" + stored + "]]", refused},
        {"[1]", refused},
        {R"({"captures":[)", "EOF while parsing a list"},
    };
    for (const auto& [text, outcome] : cases) EXPECT_EQ(reread<Record>(text), outcome);
}

}  // namespace
}  // namespace kova
