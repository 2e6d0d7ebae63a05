#include "modules/sign_in.hpp"

#include <algorithm>
#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "auth/session_store.hpp"
#include "auth/sso_login.hpp"
#include "cache/keys.hpp"
#include "modules/feeds/user_feed.hpp"
#include "modules/hub/results.hpp"
#include "modules/moodle/courses.hpp"
#include "modules/moodle/sign_on.hpp"
#include "modules/telemetry.hpp"
#include "records/hub.hpp"
#include "support/captured_log.hpp"
#include "support/stand_in_school.hpp"

namespace kova {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

const std::string cas_login = "https://cas.norvane.example/cas/login";
const std::string portal_login = "https://veld.norvane.example/OpDotNet/Noyau/Login.aspx";

struct SignIn : testing::Test, SchoolApp<> {
    [[nodiscard]] bool has_hub_results() const { return app.cache.exists(keys::hub_results("42")); }

    /// Runs all three walks, none of which may succeed, and gives the portal's reason.
    std::string fail_every_walk() const {
        EXPECT_FALSE(moodle::moodle_sso_login(app, demo));
        hub::hub_ues(app, demo, "42");
        EXPECT_FALSE(has_hub_results());
        const auto portal = sso_login(app, demo);
        return portal ? "" : portal.error().message();
    }

    const Credentials demo{"demo", SecretText("demo")};
    CapturedLog log;
};

TEST_F(SignIn, FillsTheSessionFromEveryService) {
    const UserSession session = *sign_in("demo").session;
    EXPECT_EQ(std::tie(session.username, session.user_id, session.group_id), std::tuple("demo", "42", "7"));
    EXPECT_THAT(session.ical_url, StartsWith("https://cal."));
    EXPECT_NE(session.asp_token, "");
    EXPECT_NE(session.moodle_token, "");
    EXPECT_EQ(session.csrf_token.size(), 22);
    EXPECT_EQ(session.created_at, clock.unix_seconds());
    EXPECT_FALSE(app.cache.get_json<std::vector<HubUe>>(keys::hub_results("42"))->empty());
}

TEST_F(SignIn, LeavesEmptyWhatAFailedServiceWouldHaveGiven) {
    feeds::store_feed_url(app, "42", "https://cal.norvane.example/saved");
    school.fault({.path = "aspxtoasp", .action = "drop"});
    school.fault({.host = app.school.hub_host, .action = "status"});
    school.fault({.host = app.school.moodle_host, .action = "drop"});

    const UserSession session = *sign_in("demo").session;
    EXPECT_EQ(session.asp_token, "");
    EXPECT_EQ(session.moodle_token, "");
    EXPECT_EQ(session.ical_url, "https://cal.norvane.example/saved");
    EXPECT_FALSE(has_hub_results());
}

TEST_F(SignIn, AnUnreadableHubAnswerIsLoggedWithItsStatus) {
    school.fault({.path = "resultat_ue", .action = "status", .status = 502});
    hub::hub_ues(app, demo, "42");
    EXPECT_FALSE(has_hub_results());
    EXPECT_THAT(log.text(), HasSubstr("Hub: resultat_ue illisible (HTTP 502 Bad Gateway): NotJson"));
}

TEST_F(SignIn, AMistypedPasswordIsTypedOnceByEachWalkAndEndsTheSignIn) {
    auto mistyped = std::make_shared<const Credentials>("demo", SecretText("mistyped"));
    EXPECT_FALSE(moodle::moodle_sso_login(app, *mistyped));
    hub::hub_ues(app, *mistyped, "42");
    EXPECT_FALSE(has_hub_results());
    std::vector<SignInStep> steps;
    const auto signed_in = kova::sign_in(app, std::move(mistyped), [&](SignInStep step) { steps.push_back(step); });

    EXPECT_EQ(signed_in.error(), SignInFailure::sign_on);
    EXPECT_THAT(steps, testing::ElementsAre(SignInStep::sign_on));
    const auto posts = std::ranges::count_if(school.requests(app.school.cas_host),
                                             [](const auto& request) { return request.method == "POST"; });
    EXPECT_EQ(posts, 3);
    EXPECT_THAT(log.text(), HasSubstr("Auth failed: Auth failed: CAS login form shown again"));
    EXPECT_THAT(log.text(), Not(HasSubstr("Auth successful")));
    EXPECT_THAT(log.text(), HasSubstr("Moodle SSO: credentials refused by the CAS"));
    EXPECT_THAT(log.text(), HasSubstr("Hub SSO: identifiants refusés par le CAS"));
}

TEST_F(SignIn, NoWalkFillsInALoginFormThatLeadsAwayFromTheCas) {
    for (const std::string action : {"https://a.outside.example/login", "http://cas.norvane.example/cas/login"}) {
        school.publish({.url = cas_login, .body = "<form id=fm1 action=" + action + ">"});
        EXPECT_THAT(fail_every_walk(), StartsWith("Auth failed: "));
    }
    for (const auto& request : school.requests()) EXPECT_FALSE(request.body.contains("password")) << request.host;
    EXPECT_THAT(log.text(), HasSubstr("Moodle SSO: login form outside the CAS"));
    EXPECT_THAT(log.text(), HasSubstr("Hub SSO: formulaire de connexion hors du CAS"));
}

TEST_F(SignIn, NoWalkRepeatsThePasswordToAnotherHost) {
    for (const std::string target : {"https://a.outside.example/", "https://idp.norvane.example/"}) {
        school.publish({.url = cas_login, .method = "POST", .status = 307, .headers = {{"location", target}}});
        EXPECT_THAT(fail_every_walk(), StartsWith("HTTP error: "));
    }
    for (const auto& request : school.requests()) {
        EXPECT_EQ(request.body.contains("password="), request.host == app.school.cas_host && request.method == "POST");
    }
}

TEST_F(SignIn, EveryWalkEndsARedirectLoop) {
    school.publish({.url = cas_login, .status = 302, .headers = {{"location", "login"}}});
    EXPECT_EQ(fail_every_walk(), "Parse error: Too many redirects");
    EXPECT_THAT(log.text(), HasSubstr("Moodle SSO: too many redirects"));
    EXPECT_THAT(log.text(), HasSubstr("Hub SSO: trop de redirections"));

    school.publish({.url = portal_login, .status = 304});
    EXPECT_EQ(sso_login(app, demo).error().detail, "Redirect 304 without Location header");
}

TEST_F(SignIn, EveryWalkEndsAFormThatLeadsBackToItself) {
    const std::string loop = "https://idp.norvane.example/loop";
    for (const std::string& address : {cas_login, loop}) {
        school.publish({.url = address, .method = "POST", .body = "<form action=" + loop + "><input name=again>"});
    }
    EXPECT_EQ(fail_every_walk(), "Auth failed: Sign-on ended away from the portal, on " + loop);
    EXPECT_THAT(log.text(), HasSubstr("Step 7: Loop detected (same action + fields), breaking. Fields: again"));
    EXPECT_THAT(log.text(), HasSubstr("Moodle SSO: failed. Final URL: " + loop));
    EXPECT_THAT(log.text(), HasSubstr("Hub SSO: jamais revenu sur le hub"));
}

TEST_F(SignIn, APasswordFormOnThePortalIsNeitherARefusalNorPosted) {
    school.publish({.url = "https://veld.norvane.example/OpDotNet/Noyau/Default.aspx",
                    .body = "<form action=/password><input type=password name=new></form>"});
    EXPECT_TRUE(sso_login(app, demo));
    EXPECT_TRUE(school.requests("/password").empty());
}

TEST_F(SignIn, NoWalkPostsAFormToTheCasByItself) {
    school.publish({.url = cas_login, .method = "POST", .body = "<form action=login><input name=again>"});
    EXPECT_THAT(fail_every_walk(), StartsWith("Auth failed: Sign-on ended away from the portal, on " + cas_login));
    const auto posts = std::ranges::count_if(school.requests(app.school.cas_host),
                                             [](const auto& request) { return request.method == "POST"; });
    EXPECT_EQ(posts, 3);
    EXPECT_THAT(log.text(), HasSubstr("Moodle SSO step 9: form to the CAS, giving up"));
    EXPECT_THAT(log.text(), HasSubstr("Hub SSO: formulaire vers le CAS, abandon"));
}

TEST_F(SignIn, TheHubAndMoodleWalksPostNoFormToAnUnknownHost) {
    school.publish({.url = cas_login, .method = "POST", .body = "<form action=//a.outside.example><input name=a>"});
    EXPECT_FALSE(moodle::moodle_sso_login(app, demo));
    hub::hub_ues(app, demo, "42");
    EXPECT_TRUE(school.requests("outside").empty());
}

TEST_F(SignIn, TheHubIsAbandonedAfterFortySecondsAndNotAskedAboutAnOddId) {
    hub::hub_ues(app, demo, "42/../1");
    EXPECT_TRUE(school.requests().empty());

    school.fault({.host = app.school.cas_host, .action = "hang"});
    auto walk = std::async(std::launch::async, [&] { hub::hub_ues(app, demo, "42"); });
    school.await_requests(app.school.cas_host);
    clock.advance(40s);
    school.clear_faults();
    walk.get();
    EXPECT_THAT(log.text(), HasSubstr("Hub: trop long, abandonné"));
    EXPECT_FALSE(has_hub_results());
}

TEST_F(SignIn, MoodlesTokenIsTakenFromTheRedirectOfTheLastLaunch) {
    EXPECT_NE(sign_in("demo2").session->moodle_token, "");
    EXPECT_THAT(log.text(), HasSubstr("authenticated on Moodle at step"));
}

TEST_F(SignIn, OnlyARealListOfCoursesIsKept) {
    const UserSession session = *sign_in().session;
    school.fault({.path = "get_site_info", .action = "status", .times = 1});
    EXPECT_EQ(moodle::enrolled_courses(app, session).error(), moodle::CoursesError::no_user_id);
    school.fault({.path = "get_users_courses", .action = "status", .times = 1});
    EXPECT_TRUE(moodle::enrolled_courses(app, session).value()->empty());

    const auto courses = moodle::enrolled_courses(app, session).value();
    EXPECT_FALSE(courses->empty());
    school.reset();
    EXPECT_EQ(*moodle::moodle_courses_cached(app, session), *courses);

    app.cache.set_json(keys::moodle_courses("42"), std::vector<MoodleCourse>(), 1h);
    EXPECT_TRUE(moodle::enrolled_courses(app, session).value()->empty());
    EXPECT_TRUE(school.requests().empty());
    EXPECT_EQ(*moodle::moodle_courses_cached(app, session), *courses);
}

TEST_F(SignIn, AHandOffServesOneCallerWithinAMinute) {
    const std::string token = offer_hand_off(app, "id").value();
    const auto redeemed =
        parallel_map(std::vector(8, token), 8, [&](auto& t) { return redeem_hand_off(app, t).value(); });
    EXPECT_EQ(std::ranges::count(redeemed, "id"), 1);

    const std::string late = offer_hand_off(app, "id").value();
    clock.advance(61s);
    EXPECT_EQ(redeem_hand_off(app, late).value(), std::nullopt);
}

TEST_F(SignIn, SigningOutForgetsTheGrades) {
    const SignedInUser user = sign_in();
    app.cache.set_ex(keys::grades_report("42"), "{}", 1h);
    sign_out(app, user.session_id);
    EXPECT_FALSE(app.cache.exists(keys::grades_report("42")));
    EXPECT_EQ(load_session(app, user.session_id), nullptr);
}

TEST_F(SignIn, PagesLearnTheLeadingCampusAndWhetherThereIsAFeed) {
    const UserSession session{.user_id = "42"};
    EXPECT_EQ(telemetry_tags(app, session).campus, "");
    EXPECT_FALSE(telemetry_tags(app, session).has_ical);

    // The hash gives its fields in this order, and of equal counts the last one leads.
    for (const auto& [campus, votes] :
         {std::pair("a", "3"), {"b", "12"}, {"c", " 70"}, {"d", "+12"}, {"e", "x"}, {"f", "5"}}) {
        app.cache.hset(keys::campus_votes("42"), campus, votes);
    }
    app.cache.set_json(keys::feed_url("42"), std::string(), 1h);
    EXPECT_EQ(telemetry_tags(app, session).campus, "d");
    EXPECT_FALSE(telemetry_tags(app, session).has_ical);
    feeds::store_feed_url(app, "42", "https://cal.norvane.example/saved");
    EXPECT_TRUE(telemetry_tags(app, session).has_ical);
}

}  // namespace
}  // namespace kova
