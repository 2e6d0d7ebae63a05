/*
 * Tests how a week of the agenda is read from the portal, checked against the user's feed, cached,
 * and compared with the reading before it. Many tests go through load, whose from_cache tells
 * whether the portal had to be read. Faults and published pages shape the portal's answers until
 * school.reset() drops them along with the recorded requests, and the manual clock carries a
 * cached week past its lifetime. The tests at the end share a cache service, so each of them takes
 * a week of its own.
 */
#include "modules/agenda/week.hpp"

#include <fmt/format.h>

#include "auth/session_store.hpp"
#include "modules/agenda/agenda_fixture.hpp"
#include "modules/agenda/change_check.hpp"
#include "modules/agenda/details.hpp"
#include "modules/agenda/roster.hpp"
#include "support/captured_log.hpp"

namespace kova::agenda {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::Pair;
using testing::SizeIs;

constexpr std::size_t events_per_week = 29;

struct Weeks : AgendaFixture {
    using AgendaFixture::AgendaFixture;

    Week load(SignedInUser& user) const { return load_week_planning(app, user, monday_key).value(); }

    // Answers the agenda's POST with this page until school.reset().
    void publish_week(std::string page, int status = 200) const {
        school.publish({.url = app.school.portal_origin + "/Eplug/Agenda/Agenda.asp",
                        .method = "POST",
                        .status = status,
                        .body = std::move(page)});
    }

    /// Leaves in the group's list a week from which the feed's last course is missing.
    void store_classmates_week(const SignedInUser& user) const {
        auto events = portal_events(user, monday);
        events.pop_back();
        app.cache.set_json(scope_of(user).week_key(monday_key), events, 1h);
    }
};

TEST_F(Weeks, OnlyACompleteWeekIsKeptForAnHour) {
    auto user = sign_in("demo2");
    const auto page = fetch_agenda_week(app, *user.session, monday_key, "USR43").value();
    // Starts with a load that must read the portal, then drops the fault or page that shaped it.
    // For five minutes it checks the cache at 299 seconds and leaves the clock at 301, so the next
    // call begins with an expired week.
    const auto is_kept_for = [&](std::chrono::seconds lifetime) {
        EXPECT_FALSE(load(user).from_cache);
        school.reset();
        clock.advance(lifetime - 1s);
        const bool kept = load(user).from_cache;
        clock.advance(2s);
        return kept;
    };

    // One event's details fail, which is enough to shorten the week's life to five minutes.
    school.fault({.path = "Eve-Det", .action = "status", .times = 1});
    EXPECT_TRUE(is_kept_for(5min));
    publish_week(page.substr(0, page.size() - 3000));
    EXPECT_TRUE(is_kept_for(5min));
    // 10,007 characters with a closing tag pass as a week, but one without events, so it is kept
    // only briefly.
    publish_week(std::string(10'000, ' ') + "</html>");
    EXPECT_TRUE(is_kept_for(5min));
    EXPECT_TRUE(is_kept_for(1h));
    // The whole week has been stored for an hour and a second by now.
    EXPECT_FALSE(load(user).from_cache);
}

TEST_F(Weeks, APageThatIsNoWeekIsAFailure) {
    const auto user = sign_in("demo2");
    // The first page has 9,999 characters, one short of the size from which a closed page is taken
    // for a week, and so counts as a lost session. The last one is long enough but has no closing
    // tag, and so counts as truncated.
    const std::tuple<std::string, int, std::string_view> cases[] = {
        {std::string(9'992, ' ') + "</html>", 200, "VELD session lost"},
        {"Session perdue", 500, "VELD session lost"},
        {"", 503, "Service error: VELD a répondu 503 Service Unavailable à l'agenda"},
        {std::string(10'000, '\xff'), 200, "Service error: la page de l'agenda est tronquée"}};
    for (const auto& [page, status, message] : cases) {
        school.reset();
        publish_week(page, status);
        const auto week = read_agenda_week(app, *user.session, monday_key, "USR43");
        ASSERT_FALSE(week) << message;
        EXPECT_EQ(week.error().message(), message);
    }
}

TEST_F(Weeks, ValuesFromPagesCannotAlterAnAddress) {
    auto session = *sign_in("demo2").session;
    // Unescaped, the ampersand would start a second parameter and the hash would cut off the rest
    // of the query.
    session.asp_token = "secret&groupe=1#";
    const CapturedLog log;
    EXPECT_FALSE(fetch_agenda_week(app, session, std::nullopt, "USR43"));
    EXPECT_FALSE(fetch_event_detail_page(app, session, {"1&NomCal=USR1", "2 #"}, "USR43"));

    EXPECT_THAT(school.requests("Agenda.asp").at(0).query, Contains(Pair("token", session.asp_token)));
    // The whole id comes back as NumEve, and NomCal keeps the caller's calendar instead of the one
    // written inside the id.
    EXPECT_THAT(school.requests("Eve-Det").at(0).query,
                ElementsAre(Pair("DatSrc", "2 #"), Pair("NomCal", "USR43"), Pair("NumEve", "1&NomCal=USR1")));
    EXPECT_THAT(log.text(), Not(HasSubstr("secret")));
}

TEST_F(Weeks, AGroupsWeekThatLacksACourseOfTheFeedIsReadAgainOnce) {
    auto user = sign_in();
    store_classmates_week(user);
    // A course that the group's list has and this user's feed lacks: the second reading must leave
    // it in the list without showing it to the user.
    const AgendaEvent elective{.id = "elective", .date = monday_key};
    auto stored = *app.cache.get_json<Events>(scope_of(user).week_key(monday_key));
    stored.push_back(elective);
    app.cache.set_json(scope_of(user).week_key(monday_key), stored, 1h);

    const auto week = load(user);
    EXPECT_FALSE(week.from_cache);
    EXPECT_THAT(*week.events, SizeIs(events_per_week));
    EXPECT_THAT(*app.cache.get_json<Events>(scope_of(user).week_key(monday_key)), Contains(elective));

    // The list lacks the course again, but the second reading has been spent, so the cached week
    // is served.
    store_classmates_week(user);
    EXPECT_TRUE(load(user).from_cache);
}

TEST_F(Weeks, AStaleWeekStandsInForAFailingPortal) {
    auto user = sign_in();
    store_classmates_week(user);
    school.reset();
    school.fault({.path = "Agenda.asp", .action = "status"});
    for (int turn = 0; turn < 2; ++turn) {
        const auto week = load(user);
        EXPECT_TRUE(week.from_cache);
        // The stored week holds one event fewer; the course that it lacks is added from the feed.
        EXPECT_THAT(*week.events, SizeIs(events_per_week));
    }
    // After the first failure the portal is left alone for a while, so the second turn sends
    // nothing.
    EXPECT_THAT(school.requests("Agenda.asp"), SizeIs(1));

    // Just past five minutes the portal is asked again. This time it drops the session, which must
    // be forgotten even though the user still gets the stale week.
    clock.advance(301s);
    school.reset();
    school.fault({.action = "lose-session"});
    EXPECT_TRUE(load(user).from_cache);
    EXPECT_FALSE(load_session(app, user.session_id));
}

TEST_F(Weeks, EachDayAskedForVotesOnceAndFillsTheRoomRegistry) {
    auto user = sign_in("demo2");
    const auto week = load(user);
    // Past the hour for which a whole week is kept, so the second load reads the portal again and
    // could vote twice.
    clock.advance(61min);
    load(user);
    EXPECT_THAT(app.cache.hgetall(keys::campus_votes("43")), ElementsAre(Pair("kerlo", "1")));
    // An empty location sorts lowest, so the maximum is an event that has a room, provided that
    // the week has one.
    const auto in_a_room = std::ranges::max(*week.events, {}, &AgendaEvent::location);
    EXPECT_THAT(app.cache.hgetall(keys::room_registry), Contains(Pair(testing::_, in_a_room.location)));
}

TEST_F(Weeks, OneWeekMakesEveryEventOfTheFeedTheStudentsOwn) {
    auto user = sign_in();
    load(user);
    // This event lies three weeks after the one week that was loaded, so it can only be known from
    // the feed.
    EXPECT_TRUE(is_own_event(app, "42", portal_events(user, monday + std::chrono::weeks(3)).front().id));
}

TEST_F(Weeks, ACachedWeekNotesWhatItsListGainsAtOnceAndRenewsTheNotesOfTheRest) {
    auto user = sign_in("demo2");
    const auto key = scope_of(user).week_key(monday_key);
    EXPECT_FALSE(load(user).from_cache);
    EXPECT_TRUE(load(user).from_cache);
    EXPECT_TRUE(load(user).from_cache);

    auto stored = *app.cache.get_json<Events>(key);
    stored.push_back({.id = "999999", .date = monday_key});
    // Thirty days keep the list cached through the twelve that pass below, so the notes are
    // renewed by a cached load and not by a new reading.
    app.cache.set_json(key, stored, std::chrono::days(30));
    EXPECT_TRUE(load(user).from_cache);
    EXPECT_TRUE(is_own_event(app, "43", "999999"));

    // The notes last a week from the last time that they were renewed.
    clock.advance(std::chrono::days(6));
    EXPECT_TRUE(load(user).from_cache);
    clock.advance(std::chrono::days(6));
    // Day 12: notes written on day 0 would have ended on day 7, but the load on day 6 carried them
    // to day 13.
    EXPECT_TRUE(is_own_event(app, "43", "999999"));
}

TEST_F(Weeks, ARosterLinksLearnersToTheDirectory) {
    auto user = sign_in("demo2");
    const auto event = load(user).events->front();
    // The directory has the first name first and no accent, while the roster has the surname first
    // and an accent; the two must still match.
    app.cache.set_json(keys::directory("134"), std::vector<AnnuaireEntry>{{"42", "Camille LE GUERIN"}}, 1h);
    EXPECT_THAT(load_roster(app, "43", {event.id, event.date}).value(), Contains(PersonRef{"LE GUÉRIN Camille", "42"}));
}

TEST_F(Weeks, AChangeOnThePortalIsNoticedAtTheNextReading) {
    auto user = sign_in("demo2");
    const auto next_week = date_key(monday + std::chrono::weeks(2));
    const auto cancelled = load_week_planning(app, user, next_week).value().events->front();
    // The comparison with the earlier reading runs in a background task. The first reading has to
    // be recorded before the event is cancelled, or there would be nothing to compare with.
    app.tasks.wait_until_idle();

    school.control("PATCH", "/events/" + cancelled.id, json::Object{{"cancelled", true}});
    clock.advance(61min);
    EXPECT_THAT(*load_week_planning(app, user, next_week).value().events, SizeIs(events_per_week - 1));
    app.tasks.wait_until_idle();
    EXPECT_TRUE(app.cache.exists(keys::announced_change("43", fmt::format("rm:{}:{}", cancelled.id, cancelled.date))));
}

TEST_F(Weeks, TheChangeCheckIgnoresThePastAndDistrustsManyRemovals) {
    const auto today = date_key(clock.local_today());
    const auto yesterday = date_key(clock.local_today() - std::chrono::days(1));
    const auto is_announced = [&](std::string_view id, std::string_view date) {
        return app.cache.exists(keys::announced_change("43", fmt::format("rm:{}:{}", id, date)));
    };
    agenda_change_check(app, "43", monday_key, {{"1", yesterday}, {"2", today}, {"3", today}});

    // Both upcoming events vanish at once, which is taken for a bad reading: nothing is announced
    // and the earlier list stays. That is why the next call, which lacks only event 2, can still
    // notice its removal.
    agenda_change_check(app, "43", monday_key, {});
    EXPECT_FALSE(is_announced("2", today));
    agenda_change_check(app, "43", monday_key, {{"3", today}});
    EXPECT_TRUE(is_announced("2", today));
    EXPECT_FALSE(is_announced("1", yesterday));
}

TEST_F(Weeks, APhonesCookieNamesItsUser) {
    EXPECT_EQ(mobile_portal_user(app, sign_in().session->auth->cookie_header_str), "42");
    EXPECT_EQ(mobile_portal_user(app, "ASP.NET_SessionId=stranger"), std::nullopt);
}

struct SharedWeeks : Weeks {
    SharedWeeks() : Weeks(StandInSchool().shared_cache_settings()) {}

    // The service keeps its values and its locks from one test to the next.
    static inline int weeks_used = 0;
    // The first test to run takes the week after monday, the second the one after that.
    const std::string day = date_key(monday + std::chrono::weeks(++weeks_used));
};

TEST_F(SharedWeeks, WaitsTwentySecondsAtMostForAnotherInstance) {
    auto user = sign_in();
    const auto key = scope_of(user).week_key(day);
    // Plays another instance that has begun to read this week and does not finish in time.
    ASSERT_TRUE(app.cache.acquire_flight(keys::flight(key), 10min));

    const auto before = clock.elapsed();
    EXPECT_FALSE(load_week_planning(app, user, day).value().from_cache);
    // The wait runs on the manual clock, so it can be checked to the second; after it the app
    // reads the portal itself.
    EXPECT_EQ(clock.elapsed() - before, 20s);

    // The week now comes from the service, as it would for any other instance.
    app.cache.del(key);
    EXPECT_TRUE(load_week_planning(app, user, day).value().from_cache);
    EXPECT_THAT(school.requests("Agenda.asp"), SizeIs(1));
}

TEST_F(SharedWeeks, TheTimeOfASlowServiceCountsTowardsTheWait) {
    auto user = sign_in();
    school.fault({.path = "/lock/", .action = "hang"});
    // Once the hanging request is let go, the service answers that the lock is taken.
    school.publish(
        {.url = fmt::format("{}/lock/{}", app.config.cache_api_url, keys::flight(scope_of(user).week_key(day))),
         .method = "POST",
         .status = 409});

    const auto before = clock.elapsed();
    side_by_side({[&] { EXPECT_FALSE(load_week_planning(app, user, day).value().from_cache); },
                  [&] {
                      // The clock may move only once the request is under way, or the twelve
                      // seconds would pass before the wait began.
                      school.await_requests("/lock/");
                      clock.advance(12s);
                      school.clear_faults();
                  }});
    // The twelve seconds spent on the lock request are all that pass; no further wait is added to
    // them.
    EXPECT_EQ(clock.elapsed() - before, 12s);
}

}  // namespace
}  // namespace kova::agenda
