/*
 * Checks where a user's calendar events come from and how long they are kept. The session's
 * address goes before the saved one, and a result that was downloaded serves until its lifetime
 * ends, even if the address changes meanwhile. Failures give an empty list and are not kept.
 */
#include "modules/feeds/user_feed.hpp"

#include <gmock/gmock.h>

#include "support/captured_log.hpp"
#include "support/stand_in_school.hpp"

namespace kova::feeds {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

struct UserFeed : testing::Test, SchoolApp<> {
    const std::string address = "https://cal.norvane.example/veldcal/getics?login=demo&check=5f1c0b7e9a2d4c68";
    UserSession session{.user_id = "42"};
};

TEST_F(UserFeed, IsDownloadedOncePerLifetimeFromTheSessionsAddressOrTheSavedOne) {
    EXPECT_THAT(*feed_events_for_user(app, session), IsEmpty());
    EXPECT_THAT(school.requests(), IsEmpty());

    store_feed_url(app, "42", address);
    EXPECT_GT(feed_events_for_user(app, session)->size(), 1400);
    // The new address has no effect yet: the events already held are returned without a request.
    session.ical_url = "https://cal.norvane.example/other";
    EXPECT_GT(feed_events_for_user(app, session)->size(), 1400);
    EXPECT_THAT(school.requests(), SizeIs(1));

    clock.advance(app.config.event_cache_ttl + 1s);
    EXPECT_THAT(*feed_events_for_user(app, session), IsEmpty());
    EXPECT_THAT(school.requests("/other"), SizeIs(1));
}

TEST_F(UserFeed, AFailureIsNotKeptAndDoesNotLogTheAddress) {
    session.ical_url = address;
    for (const std::string action : {"status", "truncate"}) {
        const CapturedLog log;
        // The fault strikes once. Had the first failure been kept, the second round would make no
        // request and log nothing.
        school.fault({.path = "getics", .action = action, .times = 1});
        EXPECT_THAT(*feed_events_for_user(app, session), IsEmpty()) << action;
        EXPECT_THAT(log.text(), HasSubstr("Failed to fetch iCal: "));
        EXPECT_THAT(log.text(), Not(HasSubstr("5f1c0b7e")));
    }
    EXPECT_THAT(*feed_events_for_user(app, session), Not(IsEmpty()));
}

}  // namespace
}  // namespace kova::feeds
