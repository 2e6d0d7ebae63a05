#include "auth/bridge.hpp"

#include <future>

#include <gtest/gtest.h>

#include "auth/keep_alive.hpp"
#include "auth/session_store.hpp"
#include "cache/keys.hpp"
#include "modules/portal_requests.hpp"
#include "support/stand_in_school.hpp"

namespace kova {
namespace {

// Only the page that holds the form has this in its path; the form is posted to aspxtoasp.asp, so
// a walk counts once.
constexpr std::string_view hand_over = "/aspxtoasp.aspx";

template <class ClockType>
struct BridgeTest : testing::Test, SchoolApp<ClockType> {
    [[nodiscard]] std::size_t walks() const { return this->school.requests(hand_over).size(); }
    // Reads the store afresh, whereas `user.session` is the caller's copy. The session must still
    // exist, as the result is dereferenced unchecked.
    [[nodiscard]] UserSession stored() const { return *load_session(this->app, user.session_id); }
    // The thread works on a copy taken before this returns, so `user` keeps the former token to
    // compare with.
    [[nodiscard]] std::future<SignedInUser> revive_in_background() const {
        return std::async(std::launch::async, [this, copy = user]() mutable {
            EXPECT_TRUE(ensure_bridge(this->app, copy, Revival::after_lapse));
            return copy;
        });
    }

    SignedInUser user = this->sign_in();
};

using Bridge = BridgeTest<ManualClock>;
using BridgeInRealTime = BridgeTest<SystemClock>;

TEST_F(Bridge, IsRevivedOnceAndOnlyAfterALostSession) {
    const std::string first_token = user.session->asp_token;
    const auto fails = [](const ServiceError& error) {
        return [error](const UserSession& /*session*/) { return PortalResult<int>(std::unexpect, error); };
    };
    // An error other than a lost session comes back as it is, without a walk.
    EXPECT_EQ(with_bridge(app, user, fails(ServiceError::http("down"))).error(), ServiceError::http("down"));
    EXPECT_EQ(walks(), 0);

    // Fails as long as it sees the first token, so it succeeds only if it is called again with the
    // renewed session.
    const auto token = with_bridge(app, user, [&](const UserSession& session) -> PortalResult<std::string> {
        if (session.asp_token == first_token) return std::unexpected(ServiceError::session_lost());
        return session.asp_token;
    });
    EXPECT_EQ(token, stored().asp_token);
    EXPECT_EQ(token, user.session->asp_token);

    // An operation that still fails after the revival gets no further one: this adds a single walk
    // to the earlier one.
    EXPECT_TRUE(with_bridge(app, user, fails(ServiceError::session_lost())).error().is_session_lost());
    EXPECT_EQ(walks(), 2);
}

TEST_F(Bridge, SaysWhyItCannotBeOpenedAndPostsItsTokenToThePortalAlone) {
    const std::string form = "<input name=token value=secret></form>";
    // The second to fourth forms lead away from the portal: to another host, to another host
    // behind a user name that looks like the portal's, and to the portal's host over plain http.
    // Only the page without a form gives a different error.
    const std::pair<std::string, ServiceError> pages[] = {
        {"Session perdue <form>" + form, ServiceError::session_lost()},
        {"<form action=https://a.outside.example/>" + form, ServiceError::session_lost()},
        {"<form action=//veld.norvane.example@a.outside.example/>" + form, ServiceError::session_lost()},
        {"<form action=http://veld.norvane.example/>" + form, ServiceError::session_lost()},
        {"Maintenance", ServiceError::service("No form found in bridge page")},
    };
    const std::string token = user.session->asp_token;
    for (const auto& [page, error] : pages) {
        school.publish({.url = app.school.portal_origin + "/OpDotnet/commun/Login/aspxtoasp.aspx", .body = page});
        EXPECT_EQ(ensure_bridge(app, user, Revival::after_lapse).error(), error) << page;
    }
    // Five pages make five requests, so no form was posted.
    EXPECT_EQ(school.requests().size(), std::size(pages));
    EXPECT_EQ(stored().asp_token, token);
}

// The page expires the only cookie, which leaves the walk with none to send, yet the session must
// end with the cookie it had.
TEST_F(Bridge, KeepsTheFormerCookiesWhenThePortalLeavesItNone) {
    const std::string portal = app.school.portal_origin;
    school.publish({.url = portal + "/OpDotnet/commun/Login/aspxtoasp.aspx",
                    .headers = {{"set-cookie", "only=; Max-Age=0; Path=/"}},
                    .body = "<form><input name=token value=renewed></form>"});
    school.publish({.url = portal + "/commun/aspxtoasp.asp", .method = "POST"});
    const auto session = std::make_shared<UserSession>();
    session->auth = AuthSessionInner::make({{"only", "1"}}, portal);
    SignedInUser unstored{"", session};

    ASSERT_TRUE(ensure_bridge(app, unstored, Revival::after_lapse));
    EXPECT_EQ(unstored.session->asp_token, "renewed");
    EXPECT_EQ(unstored.session->auth->cookies, AuthSessionInner::Cookies({{"only", "1"}}));
    const auto posts = school.requests("/commun/aspxtoasp.asp");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_FALSE(posts[0].headers.contains("cookie")) << "the portal took its cookie back";
}

TEST_F(Bridge, MarksItsWalkAndKeepsWhatChangedInTheSessionMeanwhile) {
    school.fault({.path = std::string(hand_over), .action = "hang"});
    auto revived = revive_in_background();
    // Waits until the walk has reached the hanging page; before that, the mark might not be set
    // yet.
    school.await_requests(hand_over);
    EXPECT_TRUE(app.cache.exists(keys::bridge_revival(user.session_id)));
    // This change lands in the store during the walk, which must write its token without putting
    // the older name back.
    update_session(app, user.session_id, [](UserSession& session) { session.display_name = "Changed"; });
    school.clear_faults();

    // `get` waits for the walk to end, so the checks of the store and of the mark must come after
    // it.
    EXPECT_NE(revived.get().session->asp_token, user.session->asp_token);
    EXPECT_NE(stored().asp_token, user.session->asp_token);
    EXPECT_EQ(stored().display_name, "Changed");
    EXPECT_FALSE(app.cache.exists(keys::bridge_revival(user.session_id)));
}

// The mark is already held, so the waiter must find the other caller's token in the store. Its
// copy was taken before the update, so the token differs whichever thread runs first.
TEST_F(BridgeInRealTime, AWaiterTakesTheResultOfTheWalkUnderWay) {
    const auto other_caller = app.cache.try_hold(keys::bridge_revival(user.session_id), 90s);
    auto waiter = revive_in_background();
    update_session(app, user.session_id, [](UserSession& session) { session.asp_token = "theirs"; });

    EXPECT_EQ(waiter.get().session->asp_token, "theirs");
    EXPECT_EQ(walks(), 0);
}

TEST_F(Bridge, AWaiterWalksByItselfWhenTheOtherCallerNeverEnds) {
    const auto other_caller = app.cache.try_hold(keys::bridge_revival(user.session_id), 90s);
    EXPECT_TRUE(ensure_bridge(app, user, Revival::after_lapse));
    // The waiter gives up after 45 seconds, within the 90 that the mark is held, so the mark must
    // outlast its own walk.
    EXPECT_EQ(clock.elapsed(), 45s);
    EXPECT_EQ(walks(), 1);
    EXPECT_TRUE(app.cache.exists(keys::bridge_revival(user.session_id)));
}

TEST_F(Bridge, IsTouchedOnceInAQuarterOfAnHour) {
    // The pauses add up: touches come at 0, 10 and 16 minutes, and only the last is more than 15
    // minutes after the first walk.
    for (const auto& [pause, expected] : {std::pair(0min, 1), {10min, 1}, {6min, 2}}) {
        clock.advance(pause);
        touch_bridge(app, user.session_id);
        EXPECT_EQ(walks(), expected);
    }
}

TEST_F(Bridge, APingProlongsTheSessionUpToItsGreatestAgeAndUndoesNothing) {
    // Only the store gets this token; a ping that saved the caller's older copy would undo it.
    update_session(app, user.session_id, [](UserSession& session) { session.asp_token = "newer"; });
    // Twelve pauses of 12 hours make 144 hours, and each ping still grants a full 24.
    for (int ping = 0; ping < 12; ++ping) {
        clock.advance(12h);
        EXPECT_EQ(refresh_session_lifetime(app, user), 24h);
    }
    // At 167 hours only one is left, which puts the greatest age at 168 hours, or seven days.
    clock.advance(23h);
    EXPECT_EQ(refresh_session_lifetime(app, user), 1h);
    EXPECT_EQ(stored().asp_token, "newer");

    // One second past that age, the session is gone from the store too.
    clock.advance(1h + 1s);
    EXPECT_EQ(refresh_session_lifetime(app, user), std::nullopt);
    EXPECT_EQ(load_session(app, user.session_id), nullptr);
}

TEST_F(Bridge, PortalRequestsKeepTheCookiesToThePortalAndNoticeALostSession) {
    const Portal portal(app, *user.session);
    const std::string home = "/OpDotNet/Noyau/Default.aspx";
    EXPECT_TRUE(portal.get(home)->text.contains("Bienvenue"));
    // An address outside the portal is refused before anything is sent, so the session's cookies
    // cannot reach it.
    EXPECT_EQ(portal.get("https://a.outside.example/").error().kind, ServiceError::Kind::service);
    EXPECT_TRUE(school.requests("outside").empty());

    // The fault names no path, and the bridge page is affected as well, so the revival also
    // reports a lost session.
    school.fault({.action = "lose-session"});
    EXPECT_TRUE(portal.get(home).error().is_session_lost());
    EXPECT_TRUE(ensure_bridge(app, user, Revival::after_lapse).error().is_session_lost());
}

}  // namespace
}  // namespace kova
