/*
 * Sends requests through the application's HTTP client to a scripted school and then looks at both
 * ends. A test first publishes replies or sets faults by address, next calls app.http or
 * app.plain_http, and last compares the result with what school.requests() recorded, in order of
 * arrival. The fixture brings the school and the application together, so what one test publishes
 * or records is not seen by another. Tests that need several requests under way at once hold them
 * with a "hang" fault and wait for their arrival before going on.
 */
#include "platform/http/client.hpp"

#include <future>
#include <set>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/http/cookie_jar.hpp"
#include "support/stand_in_school.hpp"

namespace kova::http {
namespace {

using enum Failure::Kind;
using testing::HasSubstr;
using testing::Not;

// Two hosts, hence two origins: a redirect from one to the other must leave credentials behind,
// while one within the same host must not.
const std::string here = "https://a.outside.example";
const std::string elsewhere = "https://b.outside.example";

// A success gives nullopt, so comparing with an expected kind fails the test properly instead of
// asking a successful result for its error.
std::optional<Failure::Kind> failure_of(const Result& result) {
    return result ? std::nullopt : std::optional(result.error().kind);
}

struct HttpClient : testing::Test, SchoolApp<> {
    void redirect(const std::string& from, int status, const std::string& to) const {
        school.publish({.url = from, .status = status, .headers = {{"location", to}}});
    }
};

TEST_F(HttpClient, RedirectsAsABrowserDoesAndKeepsCredentialsToTheirOrigin) {
    // The relative target "2" resolves against /1 to /2, and a 307 repeats the POST with its body.
    // The 302 that follows leads to the other host and turns the POST into a GET.
    redirect(here + "/1", 307, "2");
    redirect(here + "/2", 302, elsewhere + "/3");
    school.publish({.url = elsewhere + "/3", .body = "there"});

    const auto reply = app.http.send(form_post(here + "/1", {{"a", "é"}}, {{"Cookie", "c=1"}, {"Authorization", "t"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->url.text(), elsewhere + "/3");
    EXPECT_EQ(reply->body, "there");

    const auto seen = school.requests();
    ASSERT_EQ(seen.size(), 3);
    // "é" is the two UTF-8 bytes C3 A9, each percent-encoded in the form.
    EXPECT_EQ(seen[1].body, "a=%C3%A9");
    EXPECT_EQ(seen[1].headers.at("cookie"), "c=1");
    EXPECT_EQ(seen[1].headers.at("user-agent"), browser_user_agent);
    EXPECT_EQ(seen[2].method, "GET");
    // The cookie and authorization go because the origin changed, and the content type because a
    // GET has no body to describe.
    for (const char* name : {"cookie", "authorization", "content-type"}) EXPECT_FALSE(seen[2].headers.contains(name));
}

TEST_F(HttpClient, FollowsNoMoreRedirectsThanItsPolicyAllows) {
    redirect(here + "/loop", 302, "/loop");
    EXPECT_EQ(failure_of(app.http.get(here + "/loop")), Failure::Kind::redirect);
    // Ten redirects are followed: the first request and ten more make 11, and the redirect in the
    // last reply becomes the failure.
    EXPECT_EQ(school.requests().size(), 11);

    // Where redirects are not to be followed, the 302 itself is a successful result. That holds
    // for plain_http and for a policy whose predicate refuses the target, even though that policy
    // would allow five hops.
    EXPECT_EQ(app.plain_http.get(here + "/loop")->status, 302);
    const Redirects nowhere{5, [](const Url& /*target*/) { return false; }};
    EXPECT_EQ(app.http.send({.url = here + "/loop", .redirects = nowhere})->status, 302);

    // A redirect must not lead the client away from the web to a local file, so the target's
    // scheme is held to the same rules as an address given by the caller.
    redirect(here + "/file", 302, "file:///etc/passwd");
    EXPECT_EQ(failure_of(app.http.get(here + "/file")), bad_request);
}

TEST_F(HttpClient, SendsNothingThatIsMalformedOrNotAllowed) {
    // A line break within a value or a name would end the field and start another one of the
    // sender's choosing.
    EXPECT_EQ(failure_of(app.http.get(here, {{"Cookie", "a=1\r\nX-Injected: 1"}})), bad_request);
    EXPECT_EQ(failure_of(app.http.get(here, {{"A: 1\r\nB", "2"}})), bad_request);
    EXPECT_EQ(failure_of(app.http.get("/relative")), bad_request);
    EXPECT_EQ(failure_of(app.plain_http.get("http://a.outside.example/")), bad_request);
    // The refusals above have to come before sending, so the school must have recorded no request.
    EXPECT_TRUE(school.requests().empty());
}

TEST_F(HttpClient, CarriesCookiesFromHopToHop) {
    school.publish({.url = here + "/1", .status = 303, .headers = {{"location", "/2"}, {"set-cookie", "a=1"}}});
    CookieJar jar;
    // The jar is lent by address and must outlive the call. It takes in the cookie from the 303
    // reply before the next hop is sent, which is why /2 already receives it.
    ASSERT_TRUE(app.http.send({.url = here + "/1", .cookies = &jar}));
    EXPECT_EQ(school.requests("/2").at(0).headers.at("cookie"), "a=1");
}

TEST_F(HttpClient, TellsItsFailuresApartWithoutQuotingTheQuery) {
    const std::string address = here + "/page?token=hush";
    school.publish({.url = here + "/page", .body = std::string(1000, 'x')});
    // The limit is inclusive: a body of 1000 bytes passes a limit of 1000 and fails one of 999.
    EXPECT_TRUE(app.http.send({.url = address, .max_body_bytes = 1000}));
    EXPECT_EQ(failure_of(app.http.send({.url = address, .max_body_bytes = 999})), too_large);

    // The first pair is spelled out because the type of the braced ones is deduced from it.
    for (const auto& [action, kind] : {std::pair("truncate", broken_body), {"drop", unreachable}, {"hang", timeout}}) {
        school.fault({.action = action});
        // Only the hanging request gets a short timeout. The others have a minute, so that a slow
        // machine does not turn a truncated or dropped reply into a timeout.
        const auto reply = app.http.send({.url = address, .timeout = kind == timeout ? 100ms : 60s});
        ASSERT_EQ(failure_of(reply), kind) << action;
        // The query may hold a token, and failure messages tend to end up in logs.
        EXPECT_THAT(reply.error().message, Not(HasSubstr("hush")));
        school.clear_faults();
    }
}

TEST_F(HttpClient, GivesUpWhenItsTaskIsStoppedAndHoldsNobodyUpMeanwhile) {
    school.fault({.path = "/slow", .action = "hang"});
    std::stop_source stop;
    auto hung = std::async(std::launch::async, [&] {
        // The token is bound to the thread for the life of the scope, so the call below it can be
        // stopped without being passed a token.
        const this_task::StopScope scope(stop.get_token());
        return app.http.get(here + "/slow");
    });
    // Without this wait the stop could come before the request was sent, and the test would not
    // show that a waiting request is interrupted.
    school.await_requests("/slow");
    EXPECT_TRUE(app.http.get(here + "/quick"));

    stop.request_stop();
    EXPECT_EQ(failure_of(hung.get()), cancelled);
}

TEST_F(HttpClient, SharesOneConnectionBetweenThreadsAndDecodesTheDeclaredCharset) {
    // The charset name is quoted and oddly capitalised, yet must be understood. The two bytes C3
    // A9 of "é", read as ISO-8859-1, become the two characters "Ã©".
    school.publish({.url = here, .headers = {{"content-type", R"(text/html; Charset="ISO-8859-1")"}}, .body = "é"});
    for (int turn = 0; turn < 2; ++turn) {
        // Each turn runs on a thread of its own and get() awaits it, so the second request finds
        // the first one's connection idle.
        EXPECT_EQ(std::async(std::launch::async, [&] { return app.http.get(here); }).get()->text(), "Ã©");
    }
    const auto seen = school.requests();
    EXPECT_EQ(seen.at(0).connection, seen.at(1).connection);
}

TEST_F(HttpClient, KeepsAConnectionForEachRequestOfABurstForTheNextOne) {
    constexpr std::size_t burst = 100;
    const auto all_at_once = [&](std::string_view path) {
        // While the path hangs no request can finish, so a burst of 100 needs 100 connections at
        // the same time. Clearing the faults lets them all complete.
        school.fault({.path = std::string(path), .action = "hang"});
        std::vector<std::future<Result>> replies;
        for (std::size_t request = 0; request < burst; ++request) {
            // The path is captured by reference, which holds because the replies are collected
            // before this lambda returns.
            replies.push_back(std::async(std::launch::async, [&] { return app.http.get(here + std::string(path)); }));
        }
        school.await_requests(path, burst);
        school.clear_faults();
        for (auto& reply : replies) EXPECT_TRUE(reply.get());
    };
    all_at_once("/first");
    all_at_once("/second");

    std::set<int> connections;
    for (const auto& request : school.requests()) connections.insert(request.connection);
    // Two bursts make 200 requests, but the second must reuse the connections of the first. A pool
    // that kept fewer idle connections would show more than 100 distinct ones.
    EXPECT_EQ(connections.size(), burst);
}

}  // namespace
}  // namespace kova::http
