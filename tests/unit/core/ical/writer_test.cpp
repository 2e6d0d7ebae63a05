#include "core/ical/writer.hpp"

#include <tuple>

#include <fmt/core.h>
#include <gmock/gmock.h>

namespace kova::ical {
namespace {

using testing::HasSubstr;

std::string calendar_of(const AgendaEvent& event) {
    return write_ics_calendar({&event, 1}, "kova.example");
}

TEST(IcsWriter, NoTextCanStartALineOfItsOwn) {
    const AgendaEvent event{.id = "12\r\nX",
                            .title = "Cours; TD,\r A\\B",
                            .subtitle = "Groupe\r\n2",
                            .start = "08:00:00",
                            .end = "09:15:00",
                            .teachers = {" A.\"Martin\n", " "},
                            .event_type = "Cours",
                            .date = "20250113",
                            .moodle_url = "https://b.c/?id=1"};
    EXPECT_EQ(calendar_of(event),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//KOVA//Norvane//FR\r\nCALSCALE:GREGORIAN\r\n"
              "METHOD:PUBLISH\r\nX-WR-CALNAME:KOVA - Emploi du temps\r\nX-WR-TIMEZONE:Europe/Paris\r\n"
              "BEGIN:VEVENT\r\n"
              "UID:kova-12X-20250113@kova.example\r\n"
              "DTSTART;TZID=Europe/Paris:20250113T080000\r\n"
              "DTEND;TZID=Europe/Paris:20250113T091500\r\n"
              "SUMMARY:Cours\\; TD\\, A\\\\B\r\n"
              "LOCATION:\r\n"
              "DESCRIPTION:Groupe\\n2\\nEnseignant:  A.\"Martin\\n\\,  \\nType: Cours\\nMoodle: https://b.c/?id=1\r\n"
              "ATTENDEE;ROLE=CHAIR;CUTYPE=INDIVIDUAL;PARTSTAT=ACCEPTED;RSVP=FALSE;CN=\"A. Martin\":invalid:nomail\r\n"
              "END:VEVENT\r\n"
              "END:VCALENDAR\r\n");
}

TEST(IcsWriter, TimesAreWholeAndStayWithinTheDay) {
    const std::tuple<std::string, std::string, std::string, std::string> times[] = {
        {"08:00", "9:30", "080000", "093000"},
        {"10:15:30", "", "101530", "111500"},
        {"10:15:00", "xx:yy:00", "101500", "111500"},
        {"23:30:00", "", "233000", "235959"},
        // An end at or before the start would make calendar applications drop the event.
        {"10:15:00", "10:15:00", "101500", "111500"},
        {"14:00", "09:00", "140000", "150000"},
        {"14:00", "14:00:01", "140000", "140001"}};
    for (const auto& [start, end, written_start, written_end] : times) {
        EXPECT_THAT(calendar_of({.start = start, .end = end, .date = "20250113"}),
                    HasSubstr(fmt::format(":20250113T{}\r\nDTEND;TZID=Europe/Paris:20250113T{}\r\n", written_start,
                                          written_end)));
    }
}

TEST(IcsWriter, LeavesOutWhatHasNoUsableStart) {
    const AgendaEvent events[] = {{.start = "", .date = "20250113"},      {.start = "xx:15:00", .date = "20250113"},
                                  {.start = "08:60", .date = "20250113"}, {.start = "8", .date = "20250113"},
                                  {.start = "08:00", .date = ""},         {.start = "08:00", .date = "20250230"}};
    EXPECT_EQ(write_ics_calendar(events, "kova.example"), write_ics_calendar({}, "kova.example"));
}

}  // namespace
}  // namespace kova::ical
