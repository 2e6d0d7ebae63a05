/*
 * Tests the scan that stores a whole school year and the backfill that later adds each event's
 * details to it. YearScan runs the scan while other runs hold the backfill's locks, so the stored
 * year shows the scan's work alone. YearBackfill starts from a stored year of two weeks without
 * details and runs the backfill directly. Both watch the shared progress record, which has to be
 * back at "idle" when a run ends, and aim faults at single weeks or events to see what survives.
 */
#include <algorithm>

#include "modules/agenda/agenda_fixture.hpp"
#include "modules/agenda/backfill.hpp"
#include "modules/agenda/details.hpp"
#include "modules/agenda/scan_progress.hpp"
#include "modules/agenda/year_scan.hpp"
#include "support/captured_log.hpp"

namespace kova::agenda {
namespace {

using std::chrono::weeks;
using testing::Contains;
using testing::Each;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

constexpr std::size_t events_per_week = 29;

struct YearScan : AgendaFixture {
    /// A classmate's run keeps the backfill from following each scan.
    YearScan() {
        for (const auto& key : {keys::backfill_lock("7"), keys::backfill_lock("7", "43")})
            app.cache.set_ex(key, "44", 24h);
    }

    // The scan may leave tasks behind, so they are awaited before the year is read. Without a
    // stored year the result is an empty list, which fails a size check instead of ending the
    // test.
    Events scan(const SignedInUser& user) const {
        year_scan_task(app, user);
        app.tasks.wait_until_idle();
        const auto year = stored_year(app, scope_of(user));
        return year ? *year : Events();
    }

    void strike_week(std::size_t index, std::string action) const {
        // The week's date stands in the body of its POST, so the fault strikes that week and
        // leaves the others alone.
        school.fault({.body = "NumDat=" + date_key(mondays[index]), .action = std::move(action)});
    }

    // The index given to strike_week counts into this list.
    const std::vector<Date> mondays = school_year_mondays(clock.local_today(), weeks(8));
};

TEST_F(YearScan, StoresEveryWeekAndLeavesNoProgressBehind) {
    const auto user = sign_in("demo2");
    school.fault({.action = "lapse-bridge"});
    const auto year = scan(user);

    ASSERT_THAT(year, SizeIs(mondays.size() * events_per_week));
    // The scan also records its events as the user's own, up to the last week.
    EXPECT_TRUE(is_own_event(app, "43", year.back().id));
    EXPECT_EQ(scan_progress(app, *user.session)["phase"].as_string(), "idle");
    // A lock left behind would turn the next scan away.
    EXPECT_FALSE(app.cache.exists(keys::scan_lock("7", "43")));
}

TEST_F(YearScan, ItsProgressIsShownAsItWasStored) {
    const UserSession session{.user_id = "43", .group_id = "7"};
    // The percentage is a string and "extra" is an unknown field; reading this into a fixed
    // structure would change the first or lose the second.
    const auto stored = json::read<json::Value>(R"({"extra":[1],"message":"m","pct":"7","phase":"scan"})").value();
    app.cache.set_json(keys::scan_progress("7", "43"), stored, 1min);
    EXPECT_EQ(scan_progress(app, session), stored);
}

TEST_F(YearScan, FindsTheFeedByItsSavedAddressAndMergesIntoTheGroupsYear) {
    auto user = sign_in();
    auto session = *user.session;
    // Moves the address out of the session into the saved store in one step, so the scan can find
    // the feed only there. The session is shared as const, hence the altered copy that replaces
    // it.
    feeds::store_feed_url(app, "42", std::exchange(session.ical_url, ""));
    user.session = std::make_shared<const UserSession>(session);
    const AgendaEvent elective{.id = "elective", .date = monday_key};
    app.cache.set_json(keys::group_year("7"), Events{elective}, 1h);

    const auto year = scan(user);
    // 29 for each week, plus the elective that was already in the group's year.
    EXPECT_THAT(year, SizeIs(mondays.size() * events_per_week + 1));
    EXPECT_THAT(year, Contains(elective));
    EXPECT_THAT(year, Contains(Field(&AgendaEvent::end, "09:15:00")));
    // Being in the group's year does not make an event the user's own.
    EXPECT_FALSE(is_own_event(app, "42", "elective"));
}

TEST_F(YearScan, ReadsTwoWeeksAtATimeAndRunsOnce) {
    const auto user = sign_in("demo2");
    strike_week(3, "hang");
    strike_week(4, "hang");
    start_year_scan(app, user);
    // Six requests are weeks 0 to 4 and the one that the scan sends besides its weeks. With weeks
    // 3 and 4 hanging, both places are taken and week 5 cannot start.
    school.await_requests("Agenda.asp", 6);
    // Has to return at once while the first scan holds the lock; if it waited, the faults below
    // would never be cleared. The request count shows that it read nothing.
    year_scan_task(app, user);
    EXPECT_THAT(std::string(scan_progress(app, *user.session)["message"].as_string().value_or("")),
                testing::StartsWith("Semaine "));
    school.clear_faults();
    app.tasks.wait_until_idle();

    EXPECT_THAT(school.requests("Agenda.asp"), SizeIs(mondays.size() + 1));
    EXPECT_EQ(school.most_in_flight("Agenda.asp"), 2);
}

TEST_F(YearScan, GivesWayToTheUserBeforeEachWeek) {
    const auto user = sign_in("demo2");
    // The guard has to live through the whole scan, as the user counts as active only while it is
    // held.
    const auto busy = app.user_activity.mark_user_active("43");
    const auto before = clock.elapsed();
    scan(user);
    // Weeks are read in pairs, so there are at least half as many waits of thirty seconds as there
    // are weeks.
    EXPECT_GE(clock.elapsed() - before, mondays.size() / 2 * 30s);
}

TEST_F(YearScan, AWeekThatFailsKeepsItsStoredEventsAndTheOthersLoseTheirs) {
    const auto user = sign_in("demo2");
    Events stored;
    // One event per week that the portal does not know, so whatever is left of these shows which
    // weeks were not replaced.
    for (const auto day : mondays) stored.push_back({.id = "old", .date = date_key(day)});
    store_year(app, scope_of(user), stored, {});

    strike_week(1, "status");
    strike_week(2, "truncate");

    auto year = scan(user);
    // Two weeks failed and keep one old event each; the others hold the portal's 29 and have lost
    // theirs.
    EXPECT_THAT(year, SizeIs((mondays.size() - 2) * events_per_week + 2));
    std::erase_if(year, [](const AgendaEvent& event) { return event.id != "old"; });
    EXPECT_THAT(year, testing::ElementsAre(stored[1], stored[2]));
}

TEST_F(YearScan, AWeekNotReadWholeIsNotedAsCutUnlessWhatWasStoredOfItWasWhole) {
    // The two logins' years are stored apart: the second login's first cut is noted too, which a
    // whole week left by the first login would prevent.
    for (const auto* login : {"demo2", "demo"}) {
        const auto user = sign_in(login);
        const auto scope = scope_of(user);
        const auto week_of = [&](const Events& year) { return events_in_week(year, mondays[2]).size(); };
        const CutWeeks cut = {date_key(mondays[2])};
        // The fault is cleared after the scan, so a plain scan that follows reads the week whole.
        const auto scan_cut = [&] {
            strike_week(2, "cut");
            auto year = scan(user);
            school.clear_faults();
            return year;
        };

        // What was read of it is kept for the pages that show what they have.
        const auto first = scan_cut();
        EXPECT_GT(week_of(first), 0U) << login;
        EXPECT_EQ(stored_cut_weeks(app, scope), cut) << login;
        // A second cut reading must not count the stored part as whole, or the note would be lost.
        scan_cut();
        EXPECT_EQ(stored_cut_weeks(app, scope), cut) << login;

        const auto whole = scan(user);
        EXPECT_GT(week_of(whole), week_of(first)) << login;
        EXPECT_THAT(stored_cut_weeks(app, scope), IsEmpty()) << login;

        // The week was whole before this cut reading, so the fuller events stay and no note is
        // made.
        EXPECT_EQ(week_of(scan_cut()), week_of(whole)) << login;
        EXPECT_THAT(stored_cut_weeks(app, scope), IsEmpty()) << login;
    }
}

TEST_F(YearScan, GivesUpWhenThePortalDoesNotAnswer) {
    const auto user = sign_in("demo2");
    const Events stored = {{.id = "old"}};
    store_year(app, scope_of(user), stored, {});
    school.fault({.path = "Agenda.asp", .action = "status"});

    // A portal that answers nothing must not empty the year that is already stored.
    EXPECT_EQ(scan(user), stored);
    EXPECT_THAT(school.requests("Agenda.asp"), SizeIs(1));
    EXPECT_EQ(scan_progress(app, *user.session)["phase"].as_string(), "idle");
}

TEST_F(YearScan, APhonesCookieScansTheYearOfItsUserEvenIfTheBridgeFailsAtFirst) {
    const auto cookie = sign_in("demo2").session->auth->cookie_header_str;
    school.reset();
    school.fault({.path = "aspxtoasp.aspx", .action = "status", .times = 1});
    // The added piece has no equals sign and must not upset the reading of the cookie.
    phone_year_scan(app, cookie + "; no pair", "43", "7");
    app.tasks.wait_until_idle();

    const auto year = stored_year(app, Scope(UserSession{.user_id = "43", .group_id = "7"}, {}));
    ASSERT_TRUE(year);
    EXPECT_THAT(*year, SizeIs(mondays.size() * events_per_week));
    // The call that failed and the one that took its place.
    EXPECT_THAT(school.requests("aspxtoasp.aspx"), SizeIs(2));
}

// Built on AgendaFixture and not on YearScan, whose held locks would keep the backfill from
// running.
struct YearBackfill : AgendaFixture {
    /// Two weeks, which make two chunks.
    YearBackfill() {
        std::ranges::move(portal_events(user, monday + weeks(1)), std::back_inserter(bare_year));
        store_year(app, scope, bare_year, {});
        // The progress as a scan leaves it, so a test can see whether the backfill takes it over
        // and clears it.
        set_scan_progress(app, session, {.message = "Index prêt", .pct = 45, .phase = "fiche_index"});
        // Forgets the requests of the setup, so the tests count only the backfill's own.
        school.reset();
    }

    [[nodiscard]] Events year() const { return *stored_year(app, scope); }
    [[nodiscard]] std::string phase() const {
        return std::string(scan_progress(app, session)["phase"].as_string().value_or(""));
    }

    // Declared first because the session, the scope and the bare year are made from it in this
    // order. The session is a reference into what this member holds.
    const SignedInUser user = sign_in("demo2");
    const UserSession& session = *user.session;
    const Scope scope = scope_of(user);
    Events bare_year = portal_events(user, monday);
};

TEST_F(YearBackfill, CompletesTheYearSlowlyThenRests) {
    const auto before = clock.elapsed();
    eve_det_backfill(app, session);

    EXPECT_THAT(year(), Each(Field(&AgendaEvent::end, Not(IsEmpty()))));
    // The year is kept without its lists of learners, although the same pages give them.
    EXPECT_THAT(year(), Each(Field(&AgendaEvent::learners, IsEmpty())));
    // Half a second for each of the 58 events, 29 seconds in all.
    EXPECT_EQ(clock.elapsed() - before, bare_year.size() * 500ms);
    EXPECT_EQ(school.most_in_flight("Eve-Det"), 1);
    EXPECT_EQ(phase(), "idle");

    school.reset();
    // The bare year is put back, so there is work to do again; only the mark of the recent run
    // holds the backfill off.
    store_year(app, scope, bare_year, {});
    eve_det_backfill(app, session);
    EXPECT_THAT(school.requests(), IsEmpty());

    // The details that it found outlive the year and its own rest.
    clock.advance(7h);
    store_year(app, scope, bare_year, {});
    eve_det_backfill(app, session);
    EXPECT_THAT(year(), Each(Field(&AgendaEvent::end, Not(IsEmpty()))));
    EXPECT_THAT(school.requests("Eve-Det"), IsEmpty());
}

TEST_F(YearBackfill, KeepsTheWeeksThatAreNotWhole) {
    const CutWeeks cut = {monday_key};
    // The backfill writes the year anew and has to hand on the note of its cut weeks.
    store_year(app, scope, bare_year, cut);
    eve_det_backfill(app, session);
    EXPECT_THAT(year(), Each(Field(&AgendaEvent::end, Not(IsEmpty()))));
    EXPECT_EQ(stored_cut_weeks(app, scope), cut);
}

TEST_F(YearBackfill, GivesWayToTheUserBeforeEachChunk) {
    const auto busy = app.user_activity.mark_user_active("43");
    const auto before = clock.elapsed();
    eve_det_backfill(app, session);
    // Two chunks, each after a wait of thirty seconds, and 29 seconds for the events: at least 89
    // seconds.
    EXPECT_GE(clock.elapsed() - before, 2 * 30s + bare_year.size() * 500ms);
}

TEST_F(YearBackfill, WritesIntoTheYearAsItIsByThen) {
    school.fault({.path = "NumEve=" + bare_year.back().id, .action = "hang"});
    start_backfill(app, user.session);
    // Events are read one at a time, so with all 58 requested only the last is still open.
    school.await_requests("Eve-Det", bare_year.size());
    const auto progress = scan_progress(app, session);
    // Progress moves by whole chunks: the first 40 events are counted, while the second chunk of
    // 18 waits for its last answer.
    EXPECT_EQ(progress["message"].as_string(), "Enrichissement 40/58");
    EXPECT_EQ(progress["pct"].as_uint64(), 82U);

    // A second start leaves the progress to the run that is under way.
    eve_det_backfill(app, session);
    EXPECT_EQ(phase(), "backfill");

    const AgendaEvent added{.id = "added", .date = monday_key};
    // Replaces the year during the run. The details must go to the two events still in it by their
    // ids, without bringing back the other 56 or touching the new one.
    store_year(app, scope, {added, bare_year.back(), bare_year.front()}, {});
    school.clear_faults();
    app.tasks.wait_until_idle();
    const auto has_end = Field(&AgendaEvent::end, Not(IsEmpty()));
    EXPECT_THAT(year(), testing::ElementsAre(added, has_end, has_end));
}

TEST_F(YearBackfill, StopsWithWhatItHasWhenTheSessionIsLost) {
    school.fault({.path = "NumEve=" + bare_year[2].id, .action = "lose-session"});
    const CapturedLog log;
    eve_det_backfill(app, session);

    EXPECT_THAT(school.requests("Eve-Det"), SizeIs(3));
    // The two events read before the loss are stored with their details.
    EXPECT_THAT(year()[1].end, Not(IsEmpty()));
    EXPECT_THAT(log.text(), HasSubstr("backfill: VELD session gone mid-run, stopping"));
    // Without the mark of a finished run, the next backfill need not rest first.
    EXPECT_FALSE(app.cache.exists(scope.recent_backfill_key()));
    EXPECT_EQ(phase(), "idle");
}

TEST_F(YearBackfill, AnEarlyEndClearsTheScansProgress) {
    const std::function<void()> reasons[] = {
        [&] { store_year(app, scope, {{.id = "1", .teachers = {"Zoé"}, .date = monday_key}}, {}); },
        [&] { app.cache.del(scope.year_key()); }, [&] { app.cache.set_json(scope.recent_backfill_key(), true, 1h); }};
    for (const auto& arrange : reasons) {
        // Set again each time, because the turn before has cleared it.
        set_scan_progress(app, session, {.message = "Index prêt", .pct = 45, .phase = "fiche_index"});
        arrange();
        eve_det_backfill(app, session);
        EXPECT_EQ(phase(), "idle");
    }
}

}  // namespace
}  // namespace kova::agenda
