/*
 * Checks that a calendar export never passes off a truncated agenda page as a full week. The cut
 * strikes in turn the export's own reading, the week the timetable left in the cache, and the
 * background year scan. Each test first downloads a whole calendar, then injects the fault and
 * compares event counts with that reference. An export that cannot get a week must give nothing,
 * unless the stored year can supply it.
 */
#include "modules/calendar_export.hpp"

#include <string>

#include "modules/agenda/agenda_fixture.hpp"
#include "modules/agenda/week.hpp"
#include "modules/agenda/year_scan.hpp"
#include "modules/feeds/subscription.hpp"
#include "support/captured_log.hpp"

namespace kova::feeds {
namespace {

using testing::HasSubstr;

struct CalendarExport : agenda::AgendaFixture {
    // The session is looked up from the token on each call, as a subscribed calendar client would
    // have it done; an unknown token fails at value().
    [[nodiscard]] std::optional<std::string> download() const {
        return export_calendar(app, token, subscription_session(app, token).value());
    }

    /// The four weeks of the export as the year scan would have kept them.
    void store_the_year() const {
        agenda::Events year;
        for (int week = 0; week < 4; ++week) {
            const auto events = portal_events(user, monday + std::chrono::weeks(week));
            year.insert(year.end(), events.begin(), events.end());
        }
        agenda::store_year(app, scope_of(user), year, {});
        school.reset();
    }

    const SignedInUser user = sign_in("demo2");
    // Must stay declared after `user`: members are initialised in that order, and the token is
    // made from the user's session.
    const std::string token = subscription_token(app, *user.session);
};

std::size_t event_count(const std::string& calendar) {
    std::size_t count = 0;
    // Resuming one character after the last match keeps the search from finding the same event for
    // ever.
    for (auto at = calendar.find("BEGIN:VEVENT"); at != std::string::npos; at = calendar.find("BEGIN:VEVENT", at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(CalendarExport, AWeekCutShortIsAWeekThatCouldNotBeRead) {
    const auto whole = download();
    ASSERT_TRUE(whole);
    ASSERT_GT(event_count(*whole), 0U);

    // The first week's page loses its last quarter, classes included, yet still shows some.
    const CapturedLog log;
    // One cut page out of the four weeks is enough to refuse the whole export.
    school.fault({.path = "Agenda.asp", .action = "cut", .times = 1});
    EXPECT_FALSE(download().has_value());
    EXPECT_THAT(log.text(), HasSubstr("ical feed: could not read a week"));
    EXPECT_THAT(log.text(), HasSubstr("la page de l'agenda est tronquée"));

    store_the_year();
    // The same cut as before, but with the year stored the export succeeds and loses no event.
    school.fault({.path = "Agenda.asp", .action = "cut", .times = 1});
    const auto from_the_year = download();
    ASSERT_TRUE(from_the_year);
    EXPECT_EQ(event_count(*from_the_year), event_count(*whole));
}

TEST_F(CalendarExport, AWeekThatTheTimetableKeptCutShortIsReadAgain) {
    const auto whole = download();
    ASSERT_TRUE(whole);

    SignedInUser student = user;
    school.fault({.path = "Agenda.asp", .action = "cut", .times = 1});
    ASSERT_TRUE(agenda::load_week_planning(app, student, monday_key));
    const auto kept = app.cache.get_json<agenda::Events>(scope_of(user).week_key(monday_key));
    ASSERT_TRUE(kept);
    // Makes sure the cache really holds a shortened week; otherwise the download below would prove
    // nothing.
    ASSERT_LT(kept->size(), portal_events(user, monday).size());

    const auto again = download();
    ASSERT_TRUE(again);
    EXPECT_EQ(event_count(*again), event_count(*whole));
}

TEST_F(CalendarExport, AWeekThatTheYearScanReadCutShortIsNotServedFromTheYear) {
    const auto whole = download();
    ASSERT_TRUE(whole);

    // The backfill has nothing to do with it, and would take the school's time.
    app.cache.set_ex(keys::backfill_lock("7", "43"), "44", 24h);
    const std::string week = "NumDat=" + date_key(monday + std::chrono::weeks(2));
    // The two faults work in sequence: the scan's first reading of the third week comes back cut,
    // and later requests for it get a 500 until the faults are cleared.
    school.fault({.body = week, .action = "cut", .times = 1});
    school.fault({.body = week, .action = "status", .status = 500});
    agenda::year_scan_task(app, user);
    app.tasks.wait_until_idle();
    // The year is stored despite the cut week, so the refusal that follows is about that week and
    // not about a missing year.
    ASSERT_TRUE(agenda::stored_year(app, scope_of(user)));
    EXPECT_FALSE(download().has_value());

    school.clear_faults();
    const auto again = download();
    ASSERT_TRUE(again);
    EXPECT_EQ(event_count(*again), event_count(*whole));
}

}  // namespace
}  // namespace kova::feeds
