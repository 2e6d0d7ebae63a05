/*
 * Checks how dated agenda events are listed, merged with an iCal feed, completed from details and
 * compared between two readings, and how learners' names and room codes are resolved. Small
 * builders turn short literals into events and feeds, and many checks compare the resulting ids in
 * order, so a wrong sort shows up as well as a wrong choice. Events carry dates and times as text,
 * which decides how they sort and what counts as unreadable. The feed checks share one week of
 * January 2025 and place their starts inside it or just outside.
 */
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "core/agenda/campus.hpp"
#include "core/agenda/event_details.hpp"
#include "core/agenda/feed_overlay.hpp"
#include "core/agenda/roster.hpp"
#include "core/agenda/schedule_diff.hpp"
#include "platform/json/json.hpp"

namespace kova::agenda {
namespace {

using std::chrono::days;
using testing::ElementsAre;
using testing::ElementsAreArray;

Date day(std::string_view text) {
    return parse_date_key(text).value();
}

// The default start also serves the checks on details, where 08:00:00 still standing means that
// nothing replaced it.
AgendaEvent event(std::string id, std::string date, std::string start = "08:00:00") {
    return {.id = std::move(id), .start = std::move(start), .date = std::move(date)};
}

// With an empty feed, own_event_ids gives the ids of the list itself, in list order.
std::vector<std::string> ids_of(const Events& events) {
    return own_event_ids(events, {});
}

FeedEvents feed_of(const std::vector<IcalEvent>& entries) {
    FeedEvents feed;
    for (const auto& entry : entries) feed.emplace(entry.event_id, entry);
    return feed;
}

// 19 January 2025 is a Sunday, so the window runs from Monday the 13th and has the 19th as its
// last day.
const DateWindow january_week = week_range(day("20250119"));

TEST(Calendar, TheSchoolYearTurnsOnTheFirstOfSeptember) {
    // The Mondays run from the week holding 1 September to eight weeks after today's week. 1
    // September 2024 is a Sunday, hence a first Monday in August; 25 August 2025 is 52 weeks
    // later, and 52 + 8 steps make 61 Mondays.
    const std::tuple<std::string_view, std::size_t, std::string_view, std::string_view> cases[] = {
        {"20250831", 61, "20240826", "20251020"},
        {"20250901", 9, "20250901", "20251027"},
        {"20260211", 32, "20250901", "20260406"}};
    for (const auto& [today, count, first, last] : cases) {
        const auto mondays = school_year_mondays(day(today), std::chrono::weeks(8));
        ASSERT_EQ(mondays.size(), count) << today;
        EXPECT_EQ(date_key(mondays.front()), first);
        EXPECT_EQ(date_key(mondays.back()), last);
    }
    // The key is trimmed first, and text that is no date comes back trimmed instead of failing.
    EXPECT_EQ(week_monday(" 20240915 "), "20240909");
    EXPECT_EQ(week_monday(" abc"), "abc");
}

TEST(EventLists, AFreshEventReplacesTheStoredOneOfItsId) {
    // Starts compare as text, so "9:00" sorts after "10:00" on the same day. The fresh "d" ties
    // with "b" and "c" and follows the stored ones.
    const Events stored = {event("a", "20250114"), event("late", "20250113", "9:00"), event("b", "20250113", "10:00"),
                           event("c", "20250113", "10:00")};
    const auto merged = event_id_set(stored, {event("a", "20250115"), event("d", "20250113", "10:00")});
    EXPECT_THAT(ids_of(merged), ElementsAre("b", "c", "d", "late", "a"));
    EXPECT_EQ(merged.back().date, "20250115");
}

TEST(EventLists, WeeksAndSpansSkipUnreadableDates) {
    const Events events = {event("sunday", "20240915"), event("before", "20240908"), event("bad", "20240931"),
                           event("monday", "20240909"), event("after", "20240916")};
    // The week's events stay in list order, not date order. "bad" is left out because September
    // has no 31st day.
    EXPECT_THAT(ids_of(events_in_week(events, day("20240909"))), ElementsAre("sunday", "monday"));
    EXPECT_EQ(date_span(events), (DateWindow{day("20240908"), day("20240916")}));
    EXPECT_FALSE(date_span(Events{event("bad", "")}));
}

TEST(EventLists, OnlyInvigilationsOfResitsAreDropped) {
    // An event goes when it names a resit and its type is an invigilation, whatever the case and
    // outer spaces. "exam" has the first sign without the second, "invigilation" the second
    // without the first.
    const Events events = {{.id = "resit", .subtitle = "RATTRAPAGE", .event_type = " Surveillance d'Examen "},
                           {.id = "exam", .title = "Rattrapage", .event_type = "Examen"},
                           {.id = "invigilation", .title = "Algo", .event_type = "Surveillance d'Examen"}};
    EXPECT_THAT(ids_of(drop_resit_invigilations(events)), ElementsAre("exam", "invigilation"));
}

TEST(FeedOverlay, TheFeedChoosesCorrectsAndCompletesTheEvents) {
    // A bare date carries no time, so the dtend of "moved" leaves its end alone, and the dtstart
    // of "kept" changes neither its start nor its date. The last three entries are not added: one
    // has no time, one a malformed date, one a day past the window.
    const auto feed = feed_of({{.event_id = "moved", .dtstart = "20250117T1015", .dtend = "20250117", .location = "B"},
                               {.event_id = "kept", .dtstart = "20250113", .dtend = "20250113T091500"},
                               {.event_id = "sunday", .summary = "Oral", .dtstart = "20250119T230000Z"},
                               {.event_id = "monday", .dtstart = "20250113T070000"},
                               {.event_id = "all day", .dtstart = "20250114"},
                               {.event_id = "bad date", .dtstart = "202501141T080000"},
                               {.event_id = "next week", .dtstart = "20250120T080000"}});
    const Events events = {{.id = "moved", .start = "08:00", .end = "09:00", .location = "A", .date = "20250113"},
                           event("a classmate's", "20250113"),
                           {.id = "kept", .start = "08:00", .location = "A", .date = "20250114", .learners = {"Zoé"}}};

    // Listed events come first in their own order, then the added ones by start. The Z shifts
    // nothing: 23:00:00 is kept as written.
    EXPECT_THAT(
        merge_feed_into_events(events, feed, january_week),
        ElementsAre(
            AgendaEvent{.id = "moved", .start = "10:15:00", .end = "09:00", .location = "B", .date = "20250117"},
            AgendaEvent{.id = "kept", .start = "08:00", .end = "09:15:00", .location = "A", .date = "20250114"},
            event("monday", "20250113", "07:00:00"),
            AgendaEvent{.id = "sunday", .title = "Oral", .start = "23:00:00", .date = "20250119"}));
    // Without a window the feed still filters the list but adds nothing to it.
    EXPECT_THAT(ids_of(merge_feed_into_events(events, feed, std::nullopt)), ElementsAre("moved", "kept"));
    EXPECT_EQ(merge_feed_into_events(events, FeedEvents(), january_week).size(), 3);
    EXPECT_EQ(own_event_ids(events, feed).size(), feed.size());
    // Cutting the list down first and indexing the feed must not change the merged result.
    EXPECT_EQ(merge_feed_into_events(student_share(events, feed), IndexedFeed(feed), january_week),
              merge_feed_into_events(events, feed, january_week));
    EXPECT_THAT(ids_of(student_share(events, FeedEvents())), ElementsAre("moved", "a classmate's", "kept"));
}

TEST(FeedOverlay, AKeptFeedFindsAWeekByItsStartsInTheOrderOfItsWalk) {
    // Each text serves as both id and start, so the ids found tell which starts were accepted.
    // Midnight on Monday is in, and a second before it is out.
    const std::pair<std::string_view, bool> starts[] = {
        {"20250113T0000", true}, {"20250113T000000", true}, {"20250119T235900", true},   {"20250112T235959", false},
        {"20250120", false},     {"2025011", false},        {"202501141T080000", false}, {"", false},
        {"20250115T0800Z", true}};
    std::vector<IcalEvent> entries;
    for (const auto& [start, found] : starts)
        entries.push_back({.event_id = std::string(start), .dtstart = std::string(start)});
    // Events that start together come out in the order in which the feed is walked, as a sort keeps them.
    for (int tie = 0; tie < 12; ++tie)
        entries.push_back({.event_id = fmt::format("tie {}", tie), .dtstart = "20250116T080000"});
    const auto feed = feed_of(entries);

    // The index is written just as the plain feed is. The checks below use the copy read back,
    // which shows that reading rebuilds a working index.
    const auto kept = json::read<IndexedFeed>(json::write(IndexedFeed(feed)));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(json::write(*kept), json::write(feed));

    // The expected order comes from the kept feed's own walk, because a map need not preserve the
    // order of insertion.
    std::vector<std::string> walked;
    for (const auto& [id, entry] : kept->events()) {
        if (entry.dtstart.starts_with("20250116")) walked.push_back(id);
    }
    const auto found = ids_of(merge_feed_into_events(Events(), *kept, january_week));
    const auto ties = std::ranges::find(found, walked.front());
    EXPECT_THAT(std::vector(ties, ties + std::ssize(walked)), ElementsAreArray(walked));
    for (const auto& [start, expected] : starts)
        EXPECT_EQ(std::ranges::find(found, start) != found.end(), expected) << start;
    EXPECT_EQ(found.size(), walked.size() + 4);
}

TEST(FeedOverlay, AKeptFeedGivesTheWeekViewOfTheVeryListThatItWasDrawnFrom) {
    const IndexedFeed feed(feed_of({{.event_id = "a", .dtstart = "20250113T080000", .location = "B"},
                                    {.event_id = "only in the feed", .dtstart = "20250114T100000"}}));
    const auto stored_list = [](std::string title) {
        return std::make_shared<const Events>(
            Events{{.id = "a", .title = std::move(title), .date = "20250113", .learners = {"Zoé"}},
                   event("a classmate's", "20250113")});
    };

    auto stored = stored_list("Algo");
    // The first call draws the view; the second hands back that same object, not merely an equal
    // one.
    const auto view = feed.week_view(stored, january_week);
    EXPECT_TRUE(view.drawn);
    EXPECT_EQ(*view.events, student_view(*stored, feed, january_week));
    EXPECT_THAT(ids_of(*view.events), ElementsAre("a", "only in the feed"));
    const auto again = feed.week_view(stored, january_week);
    EXPECT_FALSE(again.drawn);
    EXPECT_EQ(again.events, view.events);
    // Another week needs a view of its own: "a" stays though its day is outside, while the feed's
    // other event is not added.
    EXPECT_EQ(feed.week_view(stored, week_range(day("20250120"))).events->size(), 1);

    // Each list replaces the last one, whose memory the next may take: none of them is given an earlier one's view.
    for (int round = 0; round < 40; ++round) {
        // The title differs in every round, so a view left over from an earlier list would be
        // noticed.
        const auto title = fmt::format("round {}", round);
        stored = stored_list(title);
        const auto drawn = feed.week_view(stored, january_week);
        EXPECT_TRUE(drawn.drawn);
        EXPECT_EQ(drawn.events->front().title, title);
    }
}

TEST(FeedOverlay, AListLacksOnlyWhatTheFeedHasInTheWindow) {
    const auto feed =
        feed_of({{.event_id = "in", .dtstart = "20250115T080000"}, {.event_id = "out", .dtstart = "20250112T080000"}});
    const IndexedFeed indexed(feed);
    // The result is false when the list holds what the feed has in the window. "out" is missing
    // here too, but it starts on the Sunday before.
    EXPECT_FALSE(window_has_days(Events{event("in", "20250115")}, indexed, january_week));
    EXPECT_TRUE(window_has_days(Events{event("out", "20250112")}, indexed, january_week));
}

TEST(EventDetails, AWeeksEventTakesItsTimesFromTheDescription) {
    // Each side of the dash is read separately and must be exactly HH:MM. "8:30" leaves the start
    // at 08:00:00, while the 10:00 beside it still becomes the end.
    const std::tuple<std::string, std::string_view, std::string_view> cases[] = {
        {"08:30 - 10:00", "08:30:00", "10:00:00"},
        {"8:30 - 10:00", "08:00:00", "10:00:00"},
        {"08:30 - fin: 10:00", "08:30:00", ""},
        {"Debut: 08:30", "08:00:00", ""}};
    for (const auto& [description, start, end] : cases) {
        auto filled = event("1", "20250113");
        fill_gaps(filled, {.description = description});
        EXPECT_EQ(filled.start, start) << description;
        EXPECT_EQ(filled.end, end) << description;
    }
}

TEST(EventDetails, WhatTheFeedGaveStaysButForTheStartInTheYear) {
    const EventDetail detail{
        .teachers = {"Zoé"}, .location = "B", .description = "08:30 - 10:00", .start = "08:30:00", .end = "10:00:00"};
    AgendaEvent of_week{.id = "1", .start = "08:15:00", .end = "09:15:00", .location = "A"};
    // Copied before fill_gaps changes of_week, so that both functions start from the same event.
    auto of_year = of_week;
    auto expected = of_week;
    expected.teachers = {"Zoé"};

    EXPECT_TRUE(needs_detail(of_week));
    fill_gaps(of_week, detail);
    EXPECT_EQ(of_week, expected);
    EXPECT_FALSE(needs_detail(of_week));

    // Here the detail's start wins, 08:30:00 over 08:15:00, though the end and the location still
    // stay.
    backfill_event(of_year, detail);
    expected.start = "08:30:00";
    EXPECT_EQ(of_year, expected);
}

TEST(EventDetails, NearEventsAreTrustedLeast) {
    // Counted from 13 January, that day and the 14 after it get 12 hours, the 15th day after gets
    // three days, and a past event 180. A missing date is treated like a near one.
    const std::pair<std::string_view, std::chrono::seconds> cases[] = {
        {"20250112", days(180)}, {"20250113", 12h}, {"20250127", 12h}, {"20250128", days(3)}, {"", 12h}};
    for (const auto& [date, lifetime] : cases) EXPECT_EQ(year_detail_lifetime(date, day("20250113")), lifetime) << date;
}

TEST(ScheduleDiff, NamesEachChangeOnceWithRemovalsLast) {
    // Events are paired by id. "same" changes its end and title, which yields no key; "moved"
    // changes both day and room but yields a single move.
    const std::vector<EventSnapshot> before = {{"gone", "d1", "s", "e", "A", "t"},
                                               {"moved", "d1", "s", "e", "A", "t"},
                                               {"room", "d1", "s", "e", "A", "t"},
                                               {"same", "d1", "s", "e", "A", "t"}};
    const std::vector<EventSnapshot> now = {{"same", "d1", "s", "later", "A", "renamed"},
                                            {"room", "d1", "s", "e", "B", "t"},
                                            {"new", "d3", "s", "e", "C", "t"},
                                            {"moved", "d2", "s", "e", "B", "t"}};
    std::vector<std::string> keys;
    for (const auto& change : diff_snapshots(before, now)) keys.push_back(change_key(change));
    EXPECT_THAT(keys, ElementsAre("room:room:B", "add:new:d3:s:C", "move:moved:d2:s:e", "rm:gone:d1"));
}

TEST(Roster, LinksANameOnlyToItsSingleBearer) {
    // Ids 2 and 3 bear the same name once case and accents are ignored, so that name gets no id.
    // Id 4 is listed twice but is one person, so it still links.
    const std::vector<AnnuaireEntry> directory = {
        {"1", "Jean Pierre D'ARC"}, {"2", "Zoé ROY"},    {"3", "Zoe Roy"}, {"2", "Zoé ROY"},
        {"4", "Émile HUET"},        {"4", "Émile HUET"}, {"", "Ana LI"},   {"5", " - "}};
    // Word order, hyphens, the form of the apostrophe and the kind of space do not count. "huet
    // emile" repeats "Émile HUET" and gives way to the first spelling.
    const std::vector<std::string> learners = {
        "ROY Zoé", " ", "D’ARC\u00a0 Jean-Pierre", "Émile HUET", "huet emile", "-", "LI Ana"};
    EXPECT_THAT(match_roster_to_directory(learners, directory),
                ElementsAre(PersonRef{"-", ""}, PersonRef{"D’ARC Jean-Pierre", "1"}, PersonRef{"Émile HUET", "4"},
                            PersonRef{"LI Ana", ""}, PersonRef{"ROY Zoé", ""}));
}

TEST(Campus, IsNamedByTheFirstWordOfARoom) {
    // A space or a hyphen ends the first word; a tab does not, and a leading space leaves that
    // word empty.
    const std::pair<std::string_view, std::string_view> rooms[] = {
        {"KE-104", "kerlo"}, {"KX Amphi", "kerlo"}, {"va", "valmor"}, {"dz-1", "durais"},
        {"KE104", ""},       {"KE\t1", ""},         {" KE", ""},      {"ZZ-1", ""}};
    for (const auto& [room, campus] : rooms) EXPECT_EQ(campus_of_code(room).value_or(""), campus) << room;
    // Two rooms against one decide it. The three events without a location must not vote, or they
    // would win.
    EXPECT_EQ(main_campus(Events{{.location = "DQ-1"}, {.location = "VA-1"}, {.location = "VA-2"}, {}, {}, {}}),
              "valmor");
}

}  // namespace
}  // namespace kova::agenda
