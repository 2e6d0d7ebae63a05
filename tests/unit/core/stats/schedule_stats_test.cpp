#include "core/stats/schedule_stats.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "platform/json/json.hpp"

namespace kova::stats {
namespace {

using testing::ElementsAre;

AgendaEvent course(std::string date, std::string start, std::string end, std::string id = "") {
    static int serial = 0;
    return {.id = id.empty() ? std::to_string(++serial) : std::move(id),
            .title = "Cours",
            .start = std::move(start),
            .end = std::move(end),
            .date = std::move(date)};
}

ScheduleStats of(agenda::Events events, const std::vector<SheetUe>& units = {}) {
    return compute_stats(events, units);
}

TEST(ScheduleStats, ClockTextsReadAndWriteAsTheTimetableDoes) {
    const std::pair<std::string_view, std::optional<std::int32_t>> clocks[] = {
        {"08:30", 510},        {"8", 480},         {"08:xx", 480},          {"08:30:00", 510}, {"+8:+5", 485},
        {":30", std::nullopt}, {"", std::nullopt}, {" 8:30", std::nullopt}, {"-1:30", -30}};
    for (auto [clock, minutes] : clocks) EXPECT_EQ(hhmm_minutes(clock), minutes) << clock;

    const std::pair<std::int32_t, std::string_view> written[] = {
        {485, "08h05"}, {0, "00h00"}, {1439, "23h59"}, {1440, "—"}, {-1, "—"}};
    for (auto [minutes, text] : written) EXPECT_EQ(format_clock(minutes), text) << minutes;

    const std::pair<std::string_view, std::string_view> dates[] = {{"20250314", "14/03/2025"},
                                                                   {"20250230", "30/02/2025"},
                                                                   {"2025031", "2025031"},
                                                                   {"", ""},
                                                                   {"202\xc3\xa9"
                                                                    "031",
                                                                    "202\xc3\xa9"
                                                                    "031"}};
    for (auto [date, text] : dates) EXPECT_EQ(format_event_date(date), text) << date;
}

TEST(ScheduleStats, TypesGroupUnderTheirKind) {
    const std::pair<std::string_view, std::string_view> types[] = {{"TD 2", "TD"},
                                                                   {"Cours", "CM"},
                                                                   {"TP1", "TP"},
                                                                   {"Projet 3", "Projet"},
                                                                   {" cours ", "CM"},
                                                                   {"Examen", "Examen"},
                                                                   {"Cours magistral", "Cours magistral"},
                                                                   {"12", "12"},
                                                                   {"", ""},
                                                                   {"TD\u00a02", "TD"}};
    for (auto [type, label] : types) EXPECT_EQ(event_type_label(type), label) << type;
}

TEST(ScheduleStats, NothingGivesZerosAndDashes) {
    const auto stats = of({});
    EXPECT_EQ(
        json::write(stats),
        R"({"total_hours":0.0,"total_events":0,"weeks_covered":0,"top_teachers":[],"teacher_photos":{},)"
        R"("ue_hours":[],"event_type_hours":[],"top_rooms":[],"busiest_day":["—",0.0],"avg_weekly_hours":0.0,)"
        R"("longest_day":["—",0.0],"longest_gap_minutes":0,"longest_gap_date":"","earliest_start":"—",)"
        R"("latest_end":"—","most_common_day":["—",0],"friday_5pm_rate":0.0,"zero_course_streak_days":0,)"
        R"("missing_ue":{"slots":0,"hours":0.0},"missing_teacher":{"slots":0,"hours":0.0},)"
        R"("missing_room":{"slots":0,"hours":0.0},"missing_type":{"slots":0,"hours":0.0},"ue_from_sheet":false})");
    EXPECT_TRUE(of({}, {{.label = "Réseaux", .code = "RES110"}}).ue_from_sheet);
}

TEST(ScheduleStats, RepeatsCountOnceAndHoursFallBackOnOne) {
    const auto stats = of({course("20250106", "08:00", "10:00", "a"), course("20250106", "08:00", "09:00", "a"),
                           course("20250107", "08:00", "10:00", "a"), course("20250106", "13:00", "", "b"),
                           course("20250106", "16:00", "15:00", "c"), course("20250106", "x", "", "d")});
    EXPECT_EQ(stats.total_events, 5);
    EXPECT_DOUBLE_EQ(stats.total_hours, 2 + 2 + 1 + 1 + 1);
    EXPECT_EQ(stats.longest_day, (ScheduleStats::Hours{"06/01/2025", 5.0}));
    // The course that ends before it starts keeps its own slot, so 16:00 is the latest start and 15:00 an end.
    EXPECT_EQ(stats.earliest_start, "08h00");
    EXPECT_EQ(stats.latest_end, "15h00");
    EXPECT_EQ(stats.longest_gap_minutes, 180);
    EXPECT_EQ(stats.longest_gap_date, "06/01/2025");
}

TEST(ScheduleStats, TheLongestGapRunsFromTheLatestEndSoFar) {
    struct Case {
        agenda::Events events;
        std::int32_t gap;
        std::string_view date;
    };
    const Case cases[] = {
        {{course("20250106", "08:00", "10:00"), course("20250106", "10:00", "12:00")}, 0, ""},
        {{course("20250106", "08:00", "10:00"), course("20250106", "13:30", "15:00")}, 210, "06/01/2025"},
        // A short course inside a long one invents no free time.
        {{course("20250106", "08:00", "12:00"), course("20250106", "09:00", "09:30"),
          course("20250106", "11:00", "13:00")},
         0,
         ""},
        {{course("20250106", "08:00", "12:00"), course("20250106", "09:00", "09:30"),
          course("20250106", "14:00", "15:00")},
         120,
         "06/01/2025"},
        {{course("20250110", "08:00", "09:00"), course("20250110", "10:00", "11:00"),
          course("20250107", "08:00", "09:00"), course("20250107", "10:00", "11:00")},
         60,
         "07/01/2025"},
    };
    for (const auto& [events, gap, date] : cases) {
        const auto stats = of(events);
        EXPECT_EQ(stats.longest_gap_minutes, gap) << date;
        EXPECT_EQ(stats.longest_gap_date, date);
    }
}

TEST(ScheduleStats, FridaysWeekdaysAndFreeDays) {
    // 10 January 2025 is a Friday.
    EXPECT_DOUBLE_EQ(of({course("20250110", "16:00", "17:00")}).friday_5pm_rate, 0);
    EXPECT_DOUBLE_EQ(of({course("20250110", "17:00", "18:00")}).friday_5pm_rate, 100);
    EXPECT_DOUBLE_EQ(of({course("20250110", "17:30", "19:00")}).friday_5pm_rate, 0);
    EXPECT_DOUBLE_EQ(of({course("20250110", "16:00", "18:00"), course("20250117", "08:00", "09:00"),
                         course("20250124", "08:00", "09:00")})
                         .friday_5pm_rate,
                     100.0 / 3);

    const auto stats = of({course("20250110", "08:00", "12:00"), course("20250113", "08:00", "09:00"),
                           course("20250120", "08:00", "09:00"), course("20250127", "08:00", "09:00"),
                           course("2025013", "08:00", "18:00")});
    EXPECT_EQ(stats.zero_course_streak_days, 6);
    EXPECT_EQ(stats.most_common_day, (ScheduleStats::Count{"Lundi", 3}));
    EXPECT_EQ(stats.busiest_day, (ScheduleStats::Hours{"Vendredi", 4.0}));
    EXPECT_EQ(stats.weeks_covered, 4);
    EXPECT_DOUBLE_EQ(stats.avg_weekly_hours, 17.0 / 4);
    // A date that does not read still has its day.
    EXPECT_EQ(stats.longest_day, (ScheduleStats::Hours{"2025013", 10.0}));
    EXPECT_EQ(of({course("20250110", "08:00", "09:00"), course("20250113", "08:00", "09:00")}).zero_course_streak_days,
              2);
}

TEST(ScheduleStats, RankingsAndTallies) {
    agenda::Events events;
    for (int index = 0; index < 12; ++index) {
        auto event = course("20250106", "08:00", "09:00");
        event.teachers = {fmt::format("Prof {:02}", index), " "};
        event.location = fmt::format("KE-{:02}", index % 11);
        events.push_back(std::move(event));
    }
    events[0].teachers = {" ", ""};
    events[1].location = "  ";
    events[2].event_type = "TD 2";
    events[3].event_type = "TD1";
    events[4].event_type = "Cours";
    events[4].end = "11:00";

    const auto stats = of(events);
    ASSERT_EQ(stats.top_teachers.size(), 10);
    EXPECT_EQ(stats.top_teachers.front(), (ScheduleStats::Hours{"Prof 04", 3.0}));
    EXPECT_EQ(stats.top_teachers[1], (ScheduleStats::Hours{"Prof 01", 1.0}));
    EXPECT_EQ(stats.top_rooms.front(), (ScheduleStats::Count{"KE-00", 2}));
    EXPECT_EQ(stats.top_rooms.size(), 10);
    EXPECT_EQ(stats.missing_teacher, (SlotTally{1, 1.0}));
    EXPECT_EQ(stats.missing_room, (SlotTally{1, 1.0}));
    EXPECT_EQ(stats.missing_type, (SlotTally{9, 9.0}));
    EXPECT_EQ(stats.missing_ue, (SlotTally{12, 14.0}));
    EXPECT_THAT(stats.event_type_hours, ElementsAre(ScheduleStats::TypeHours{"CM", 3.0, {"Cours"}},
                                                    ScheduleStats::TypeHours{"TD", 2.0, {"TD 2", "TD1"}}));
}

TEST(ScheduleStats, CourseUnitsAreNamedFromTheSheet) {
    agenda::Events events;
    const auto add = [&](std::string code, std::string title, std::string end) {
        auto event = course("20250106", "08:00", std::move(end));
        event.ue_code = std::move(code);
        event.title = std::move(title);
        events.push_back(std::move(event));
    };
    add(" INF110 ", "Algorithmique", "11:00");
    add("INF110", "Algo TD", "09:00");
    add("MAT999", "Analyse", "12:00");
    add("", " Anglais ", "10:00");
    add("", "Anglais", "10:00");
    add("", "", "09:00");
    const std::vector<SheetUe> sheet = {{.label = " Algorithmique ", .code = "INF110"}, {.label = "Autre", .code = ""}};

    EXPECT_THAT(
        of(events, sheet).ue_hours,
        ElementsAre(ScheduleStats::UeHours{"", 4.0, "MAT999"}, ScheduleStats::UeHours{"Algorithmique", 4.0, "INF110"},
                    ScheduleStats::UeHours{"Anglais", 4.0, ""}, ScheduleStats::UeHours{"", 1.0, ""}));

    agenda::Events many;
    for (int index = 0; index < 25; ++index) {
        many.push_back(course("20250106", "08:00", fmt::format("{:02}:00", 9 + index % 12)));
        many.back().ue_code = fmt::format("UE{:02}", index);
    }
    EXPECT_EQ(of(many).ue_hours.size(), 20);
}

}  // namespace
}  // namespace kova::stats
