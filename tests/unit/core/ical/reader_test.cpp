#include "core/ical/reader.hpp"

#include <gmock/gmock.h>

#include "core/ical/date_time.hpp"
#include "platform/text.hpp"

namespace kova::ical {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::FieldsAre;
using testing::Key;
using testing::UnorderedElementsAre;

constexpr std::string_view folded_event = R"(BEGIN:VCALENDAR
BEGIN:VEVENT
UID: VELD-12
SUMMARY:Réseaux\, proto
 coles\; TD
DESCRIPTION:C:\\notes\nfin\N\
DTSTART;TZID=Europe/Paris:2025
	0113T081500
DTEND:20250113T0930Z
DTEND
LOCATION:Amphi\, B
LOCATION;LANGUAGE=en:Hall
BEGIN:VALARM
SUMMARY:Rappel
DESCRIPTION:Rappel
END:VALARM
URL;VALUE=URI:https://b.c/a\,b
END:VEVENT
END:VCALENDAR
)";

TEST(IcsReader, UnfoldsUnescapesAndSkipsAlarms) {
    for (const std::string_view line_break : {"\n", "\r\n"}) {
        const std::string calendar = text::replace_all(folded_event, "\n", line_break);
        EXPECT_THAT(parse_ics_events(calendar),
                    ElementsAre(FieldsAre("VELD-12", "Réseaux, protocoles; TD", "C:\\notes\nfin\\N\\",
                                          "20250113T081500", "20250113T0930Z", "Amphi, B", "https://b.c/a\\,b")));
        EXPECT_THAT(parse_feed_events(calendar).at("12"), FieldsAre("VELD-12", "12", "Réseaux, protocoles; TD",
                                                                    "20250113T081500", "20250113T0930Z", "Amphi, B"));
    }
}

TEST(IcsReader, CalendarsAndFeedsKeepDifferentEvents) {
    constexpr std::string_view calendar =
        "BEGIN:VEVENT\nUID:VELD-1\nSUMMARY:restarted\nDTSTART:1\nBEGIN:VALARM\n"
        "BEGIN:VEVENT\nUID:VELD-2\nsummary:no summary\nDTSTART:1\nLOCATION:old\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:VELD-2\nSUMMARY:no start\nLOCATION: - \nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:veld-3\nSUMMARY:foreign\nDTSTART:1\nEND:VEVENT \nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:VELD-4\nSUMMARY:never closed\nDTSTART:1\n";
    EXPECT_THAT(parse_ics_events(calendar), ElementsAre(Field(&IcsReaderEvent::summary, "foreign")));

    const FeedEvents feed = parse_feed_events(calendar);
    ASSERT_THAT(feed, UnorderedElementsAre(Key("2")));
    EXPECT_THAT(feed.at("2"), FieldsAre("VELD-2", "2", "no start", "", "", ""));
}

TEST(IcsReader, RecognisesACalendarAndCountsItsEvents) {
    EXPECT_TRUE(looks_like_ics("\n\n\n\n\uFEFF\uFEFF BEGIN:VCALENDAR\r\n"));
    EXPECT_FALSE(looks_like_ics("\n\n\n\n\nBEGIN:VCALENDAR"));
    EXPECT_FALSE(looks_like_ics("<html>BEGIN:VCALENDAR"));
    EXPECT_EQ(count_ics_events("BEGIN:VEVENT\r\nbegin:vevent\r\n BEGIN:VEVENT "), 2);
}

TEST(IcsReader, SplitsDateTimes) {
    for (const std::string_view value : {"20250113T081500", "20250113T0815", "20250113T0815Z", "20250113T081500Z"}) {
        EXPECT_EQ(ics_date_of(value), "20250113") << value;
        EXPECT_EQ(ics_time_of(value), "08:15:00") << value;
    }
    for (const std::string_view value : {"20250113", "20250113T08", "20250113T0é150"}) {
        EXPECT_EQ(ics_time_of(value), std::nullopt) << value;
    }
    EXPECT_EQ(ics_date_of("20250113"), std::nullopt);
}

TEST(IcsReader, AnAssociationsEventNeedsADay) {
    const Asso asso{.slug = "bde", .name = "BDE", .color = "#112233"};
    const auto starting = [&](std::string start) {
        return asso_event_from_ics(asso, {"u", "Gala", "d", std::move(start), "20250113T2330", "Foyer", "https://b.c"});
    };
    EXPECT_THAT(starting("20250113T200000").value(), FieldsAre("bde", "BDE", "#112233", "u", "Gala", "d", "Foyer",
                                                               "https://b.c", "20250113", "20:00:00", "23:30:00"));
    EXPECT_EQ(starting("20250113").value().date, "20250113");
    EXPECT_EQ(starting("20250113").value().start, "");
    EXPECT_FALSE(starting("2025011"));
    EXPECT_FALSE(starting("T200000"));
}

TEST(IcsReader, AnAssociationsUtcTimesAreShownInParis) {
    const std::pair<std::string_view, std::string> values[] = {
        {"20250113T071500Z", "20250113T081500"},  // winter, one hour ahead
        {"20250713T071500Z", "20250713T091500"},  // summer, two
        {"20251231T233000Z", "20260101T003000"},  // into the next day and year
        {"20250330T010000Z", "20250330T030000"},  // the clocks go forward
        {"20250113T071500", "20250113T071500"},
        {"20250113T0715Z", "20250113T0715Z"},
        {"20250113T-71500Z", "20250113T-71500Z"},
        {"20251313T071500Z", "20251313T071500Z"},
        // Beyond what the wall clock can count, a moment is kept as written rather than wrapped round.
        {"30000101T000000Z", "30000101T000000Z"},
        {"16000101T000000Z", "16000101T000000Z"},
        {"22620101T000000Z", "22620101T010000"},
        {"16790101T000000Z", "16790101T000921"},
    };
    for (const auto& [value, paris] : values) EXPECT_EQ(utc_to_paris(value), paris) << value;

    const Asso asso{.slug = "bde", .name = "BDE", .color = "#112233"};
    const auto event = asso_event_from_ics(asso, {"u", "Gala", "", "20251231T230000Z", "20260101T010000Z", "", ""});
    EXPECT_THAT(event.value(), AllOf(Field(&AssoEvent::date, "20260101"), Field(&AssoEvent::start, "00:00:00"),
                                     Field(&AssoEvent::end, "02:00:00")));
}

}  // namespace
}  // namespace kova::ical
