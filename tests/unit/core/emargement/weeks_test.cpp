/*
 * Checks the date and time side of a sheet: days are mapped to their working week, clock texts to
 * minutes, and agenda events to the slot rows that are printed and summed. build_slot_rows sorts
 * events, merges neighbouring ones of the same unit and teachers, and keeps rows whose times can't
 * be read. slot_rows_total then adds up the rows that have a duration.
 */
#include "core/emargement/weeks.hpp"

#include <gmock/gmock.h>

namespace kova::emargement {
namespace {

AgendaEvent slot(std::string date, std::string start, std::string end, std::string code,
                 std::vector<std::string> teachers = {}) {
    AgendaEvent event;
    event.date = std::move(date);
    event.start = std::move(start);
    event.end = std::move(end);
    event.ue_code = std::move(code);
    event.teachers = std::move(teachers);
    return event;
}

TEST(SheetWeeks, IsoWeeksOfDays) {
    // A week runs from Monday to Friday and its key is the Monday. The number follows ISO 8601,
    // where the year of the Thursday counts: 1 January 2025 is in week 1 although its Monday is in
    // 2024, and 1 January 2027 is still in week 53 of 2026.
    EXPECT_EQ(week_of("20250310"), (SheetWeek{"10/03/2025", "14/03/2025", "20250310", 2025, 11}));
    // A Sunday belongs to the week of the Monday before it.
    EXPECT_EQ(week_of("20250316")->key, "20250310");
    EXPECT_EQ(week_of("20250101"), (SheetWeek{"30/12/2024", "03/01/2025", "20241230", 2025, 1}));
    EXPECT_EQ(week_of("20241229"), (SheetWeek{"23/12/2024", "27/12/2024", "20241223", 2024, 52}));
    EXPECT_EQ(week_of("20270101"), (SheetWeek{"28/12/2026", "01/01/2027", "20261228", 2026, 53}));
    EXPECT_EQ(week_of("20240229")->key, "20240226");
    for (const std::string_view bad :
         {"20250229", "20251301", "20250100", "2025-03-10", "2025031", "202503100", " 2025031"})
        EXPECT_EQ(week_of(bad), std::nullopt) << bad;
    EXPECT_EQ(sheet_date_label("20250310"), "10/03/2025");
    // A text that is no date is returned as it came.
    EXPECT_EQ(sheet_date_label("x"), "x");
}

TEST(SheetWeeks, ClockMinutes) {
    // Seconds are checked off and dropped, so 08:30:59 gives 510. A sign is accepted, but the hour
    // must still lie from 0 to 23, which is why -0:00 passes and -1:00 does not.
    const std::pair<std::string_view, std::optional<std::int64_t>> times[] = {
        {"08:00", 480}, {" 8 : 5 ", 485}, {"23:59", 1439}, {"08:30:59", 510}, {"+8:05", 485},
        {"-0:00", 0},   {"24:00", {}},    {"12:60", {}},   {"8h00", {}},      {"12:", {}},
        {":30", {}},    {"", {}},         {"-1:00", {}}};
    for (auto [text, minutes] : times) EXPECT_EQ(clock_minutes(text), minutes) << text;
}

TEST(SlotRows, MergeBackToBackCoursesOfOneUnit) {
    const std::vector<AgendaEvent> events = {
        slot("20250310", "10:15", "12:00", "UE1", {"B"}),
        slot("20250310", "08:00", "10:00", "UE1", {" B ", ""}),
        slot("20250310", "14:00", "15:00", "UE1", {"B"}),
        slot("20250310", "15:31", "16:00", "UE1"),
        slot("20250311", "08:00", "09:00", "", {"A", "B", "C"}),
        slot("20250311", "09:00", "10:00", ""),
        slot("", "08:00", "09:00", "UE1"),
        slot("20250312", "10:00", "09:00", "UE2"),
        slot("20250312", "08h", "09:00", "UE2"),
    };
    const auto rows = build_slot_rows(events);
    // The rows are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(rows.size(), 8U);
    // The events at 08:00 and 10:15 merge although given in reverse order and with untidy
    // teachers: 120 + 105 = 225 minutes of teaching, and the 15 between them are the pause.
    EXPECT_EQ(rows[0], (SheetSlotRow{"10/03/2025", "UE1", "08:00", "12:00", "B", 225, 15}));
    EXPECT_EQ(rows[1].end, "15:00");
    EXPECT_EQ(rows[2].start, "15:31");
    // Only the first teacher is named, followed by the number of others.
    EXPECT_EQ(rows[3].teachers, "A +2");
    EXPECT_EQ(rows[4].start, "09:00");
    // An end before the start is blanked and the row has no duration.
    EXPECT_EQ(rows[5], (SheetSlotRow{"12/03/2025", "UE2", "10:00", "", "", std::nullopt, 0}));
    EXPECT_EQ(rows[6].start, "");
    // Rows without a date come last.
    EXPECT_EQ(rows[7].date, "");
    // Rows 5 and 6 add nothing to the sum; the flag is true here and false for an empty list.
    EXPECT_EQ(slot_rows_total(rows), (SlotTotal{225 + 60 + 29 + 60 + 60 + 60, true}));
    EXPECT_EQ(slot_rows_total({}), (SlotTotal{0, false}));
}

TEST(SlotRows, OverlapsMergeWithoutPauseAndTeachersMustAgree) {
    const std::vector<AgendaEvent> overlap = {slot("20250310", "08:00", "10:00", "U"),
                                              slot("20250310", "09:00", "11:00", "U")};
    // 08:00-10:00 and 09:00-11:00 count as 180 minutes, not 240, since the shared hour is taken
    // once.
    EXPECT_EQ(build_slot_rows(overlap).front(), (SheetSlotRow{"10/03/2025", "U", "08:00", "11:00", "", 180, 0}));
    const std::vector<AgendaEvent> teams = {slot("20250310", "08:00", "09:00", "U", {"A"}),
                                            slot("20250310", "09:00", "10:00", "U", {"B"})};
    EXPECT_EQ(build_slot_rows(teams).size(), 2U);
}

TEST(SlotRows, EarliestWeek) {
    EXPECT_EQ(events_week({}), std::nullopt);
    // The earliest valid day wins whatever its position: 5 March 2025 is a Wednesday, so the key
    // is Monday the 3rd. The unreadable date is skipped.
    const std::vector<AgendaEvent> events = {slot("20250317", "", "", ""), slot("x", "", "", ""),
                                             slot("20250305", "", "", "")};
    EXPECT_EQ(events_week(events), "20250303");
}

}  // namespace
}  // namespace kova::emargement
