/*
 * Checks how the teachers ranked in a year's statistics get their ids, and when a year of events
 * calls for a backfill. The first fixture reads the detail pages of a week to learn which names
 * and ids the portal pairs, then clears the record of requests. Its tests feed those names to the
 * resolver and count the "Eve-Det" reads that it makes itself. The last test judges the backfill
 * by its log line alone.
 */
#include "modules/stats/year_stats.hpp"

#include <algorithm>

#include "modules/agenda/agenda_fixture.hpp"
#include "platform/text.hpp"
#include "support/captured_log.hpp"

namespace kova::stats {
namespace {

using agenda::Events;

struct TeacherIds : agenda::AgendaFixture {
    /// The events of the week whose detail names a teacher, each with the detail's first teacher.
    std::vector<std::pair<AgendaEvent, std::pair<std::string, std::string>>> taught(const SignedInUser& user) const {
        std::vector<std::pair<AgendaEvent, std::pair<std::string, std::string>>> found;
        for (const auto& event : portal_events(user, monday)) {
            const auto page = agenda::fetch_event_detail_page(app, *user.session, {event.id, event.date},
                                                              agenda::user_calendar(user.session->user_id));
            // The ids may be missing even on a page that was read, and the next line takes the
            // first of them.
            if (!page || page->detail.teacher_ids.empty()) continue;
            found.emplace_back(event, std::pair(page->detail.teachers[0], page->detail.teacher_ids[0]));
        }
        // Drops the requests made above, so that a test counts only those of the resolver.
        school.reset();
        return found;
    }

    const SignedInUser user = sign_in();
};

TEST_F(TeacherIds, ANameWrittenWithOtherAccentsFindsItsId) {
    const auto all = taught(user);
    const auto accented =
        std::ranges::find_if(all, [](const auto& entry) { return !text::is_ascii(entry.second.first); });
    ASSERT_NE(accented, all.end());
    auto [event, teacher] = *accented;
    const auto [name, id] = teacher;
    // As a feed might write it: no accents at all.
    const std::string plain = text::strip_diacritics(name);
    event.teachers = {plain};

    const Events events = {event};
    const ScheduleStats::Hours top[] = {{plain, 2.0}};
    // The answer is keyed by the spelling asked for in `top`, although the detail page writes the
    // name with accents.
    EXPECT_EQ(resolve_teacher_ids(app, *user.session, events, top), (std::map<std::string, std::string>{{plain, id}}));
    EXPECT_EQ(app.cache.get(keys::teacher_id(text::strip_diacritics(name))), id);

    // Settled: no second read.
    school.reset();
    EXPECT_EQ(resolve_teacher_ids(app, *user.session, events, top).at(plain), id);
    EXPECT_TRUE(school.requests("Eve-Det").empty());
}

TEST_F(TeacherIds, ADeadSessionCostsOneReadAndStoresNothing) {
    auto all = taught(user);
    std::erase_if(all, [&](const auto& entry) { return entry.second.first == all.front().second.first; });
    // With one candidate left, a single request would not show that the resolver gave up after the
    // first failure.
    ASSERT_GE(all.size(), 2U);
    Events events;
    std::vector<ScheduleStats::Hours> top;
    for (const auto& [event, teacher] : all) {
        events.push_back(event);
        events.back().teachers = {teacher.first};
        top.emplace_back(teacher.first, 1.0);
    }
    school.fault({.action = "lose-session"});
    EXPECT_TRUE(resolve_teacher_ids(app, *user.session, events, top).empty());
    EXPECT_EQ(school.requests("Eve-Det").size(), 1U);
    EXPECT_FALSE(app.cache.get(keys::teacher_id(text::strip_diacritics(top[0].first))));
}

struct Scans : agenda::AgendaFixture {
    const SignedInUser user = sign_in();
};

// No year is stored here, so a backfill that starts says so in the log and ends at once.
TEST_F(Scans, TheBackfillStartsOnlyWhenOverAThirdOfTheYearLacksAnEnd) {
    // Of nine events, three without an end are exactly a third and start nothing; four are over
    // it.
    for (const auto& [without_end, started] : {std::pair{3, false}, std::pair{4, true}}) {
        Events year(9, AgendaEvent{.id = "1", .start = "08:00", .end = "09:00", .date = monday_key});
        for (int index = 0; index < without_end; ++index) year[index].end.clear();
        const CapturedLog log;
        maybe_spawn_scans(app, user, year);
        // The backfill runs as a background task, so its line may not be in the log before this
        // returns.
        app.tasks.wait_until_idle();
        EXPECT_EQ(log.text().contains("backfill: year events cache missing"), started) << without_end;
    }
}

}  // namespace
}  // namespace kova::stats
