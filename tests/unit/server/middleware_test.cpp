/*
 * Runs each middleware layer alone around a small handler, and the local-mode route filter by
 * itself. The fixture is itself a test app with two stored sessions, and `pass` sends one request
 * through one layer, so a refusal can come from that layer alone. Most tests are tables of
 * requests with the expected outcome, and their near misses pin down where a path or header rule
 * stops applying. The clock moves when a handler advances it, which makes durations exact.
 */
#include "server/middleware.hpp"

#include <string>
#include <tuple>

#include <gmock/gmock.h>

#include "auth/session_store.hpp"
#include "server/router.hpp"
#include "support/captured_log.hpp"
#include "support/test_app.hpp"

namespace kova::server {
namespace {

using http::Headers;
using http::Request;
using http::Response;
using http::Status;
using testing::AllOf;
using testing::HasSubstr;

Response accept_anything(Request&) {
    return Status::ok;
}

class ServerMiddleware : public testing::Test, protected TestApp {
protected:
    ServerMiddleware() {
        // "abc" already has a CSRF token while "new" has none, which lets a test check that an
        // empty header does not match a missing token.
        create_session(app, "abc", {.user_id = "42", .csrf_token = "right-token"});
        create_session(app, "new", {.user_id = "43"});
    }

    Response pass(Middleware* layer, Request request, const http::Handler& handler = accept_anything) {
        return layer(app, request, handler);
    }

    const http::Header signed_in{"cookie", "kova_session=abc"};
};

TEST_F(ServerMiddleware, TheLocalGateWantsItsTokenForTheApiAlone) {
    const std::string& token = app.local_token;
    // The token may come in the header or in a cookie, and an unreadable value in one place does
    // not spoil a good one elsewhere. Within one cookie header the first `kova_local` counts, so
    // an empty one ahead of the right one is refused. `/api` itself is guarded, while `/apis` is
    // not.
    const std::tuple<const char*, Headers, bool> cases[] = {
        {"/api/x", {{"X-Kova-Local", token}}, true},
        {"/api/x", {{"x-kova-local", "caf\xE9"}, {"cookie", "a=b;  kova_local=" + token + " ; c=d"}}, true},
        {"/api/x", {{"cookie", "a=\xE9; kova_local=x"}, {"cookie", "kova_local=" + token}}, true},
        {"/api/x", {{"cookie", "kova_local=; kova_local=" + token}}, false},
        {"/api/x", {{"x-kova-local", token + "0"}}, false},
        {"/api/x", {{"x-kova-local", ""}}, false},
        {"/api", {}, false},
        {"/apis", {}, true},
        {"/planning", {}, true},
    };
    for (int row = 0; const auto& [path, headers, admitted] : cases) {
        EXPECT_EQ(pass(local_middleware, {.path = path, .headers = headers}).status,
                  admitted ? Status::ok : Status::forbidden)
            << "row " << row;
        ++row;
    }
}

TEST_F(ServerMiddleware, WritesOfASessionNeedItsToken) {
    const CapturedLog log;
    // A method the server does not know, such as PURGE, counts as a write. A cookie whose session
    // is not in the store passes, since there is no session to protect. Exempt paths match
    // exactly: `/api/sync/ingest` passes without a token, and the same path with a trailing slash
    // does not.
    const std::tuple<const char*, const char*, Headers, bool> cases[] = {
        {"POST", "/api/x", {signed_in, {"x-csrf-token", "right-token"}}, true},
        {"POST", "/api/x", {signed_in, {"x-csrf-token", "wrong-token"}}, false},
        {"PURGE", "/page", {signed_in}, false},
        {"POST", "/api/x", {{"cookie", "kova_session=new"}, {"x-csrf-token", ""}}, false},
        {"POST", "/api/x", {{"cookie", "kova_session=ended"}}, true},
        {"OPTIONS", "/api/x", {signed_in}, true},
        {"POST", "/api/sync/ingest", {signed_in}, true},
        {"POST", "/api/sync/ingest/", {signed_in}, false},
        {"DELETE", "/auth/login-stream", {signed_in}, true},
    };
    for (const auto& [method, path, headers, admitted] : cases) {
        const Response response = pass(csrf_middleware, {.method = method, .path = path, .headers = headers});
        EXPECT_EQ(response.status, admitted ? Status::ok : Status::forbidden) << method << " " << path;
        EXPECT_EQ(response.headers.get("x-csrf-refused") == "1", !admitted);
        EXPECT_EQ(response.body.contains("trop longtemps"), !admitted);
    }
    EXPECT_THAT(log.text(), testing::ContainsRegex("WARN kova::csrf: write refused.*PURGE.*/page.*presented=false"));
    // Both tokens in the table end in "-token", so this one search shows that neither the stored
    // nor the presented value reaches the log.
    EXPECT_THAT(log.text(), testing::Not(HasSubstr("-token")));
}

TEST_F(ServerMiddleware, SigningInAndOutMustStartFromOurOwnPages) {
    const http::Header host{"host", "kova.example:5000"};
    // `same-site` is refused like `cross-site`, while `none` passes. Without `sec-fetch-site`, the
    // origin is compared with the host: case and scheme do not matter, but the port does. An
    // origin with no host to compare is refused, and so is a null origin even when the host reads
    // "null".
    const std::tuple<const char*, Headers, bool> cases[] = {
        {"/auth/logout", {{"sec-fetch-site", "cross-site"}}, false},
        {"/auth/handoff", {{"sec-fetch-site", "same-site"}}, false},
        {"/api/pair/poll", {{"sec-fetch-site", "cross-site"}}, false},
        {"/auth/logout", {{"sec-fetch-site", "none"}}, true},
        {"/planning", {{"sec-fetch-site", "cross-site"}}, true},
        {"/auth/login-stream", {host, {"origin", "https://KOVA.example:5000"}}, true},
        {"/auth/login-stream", {host}, true},
        {"/auth/login-stream", {host, {"origin", "http://kova.example:5001"}}, false},
        {"/auth/login-stream", {{"host", "null"}, {"origin", "NULL"}}, false},
        {"/auth/login-stream", {{"origin", "http://kova.example:5000"}}, false},
    };
    for (int row = 0; const auto& [path, headers, admitted] : cases) {
        // Comparing the text tells this refusal apart from the CSRF token's, which has the same
        // status.
        EXPECT_EQ(pass(csrf_middleware, {.path = path, .headers = headers}).body,
                  admitted ? "" : "Cette action doit partir de KOVA, pas d'un autre site.")
            << "row " << row;
        ++row;
    }
}

TEST_F(ServerMiddleware, ThePolicyNamesAFreshNonceAndTheAnalyticsOrigin) {
    const TestApp measured(
        test_options({{"ANALYTICS_SCRIPT_URL", "https://stats.example/script.js"}, {"ANALYTICS_WEBSITE_ID", "site"}}));
    Request first;
    Request second;
    // The layer is called directly because `pass` takes its request by value, and the nonce would
    // be written to a copy that the test cannot see.
    const Response plain = csp_middleware(app, first, accept_anything);
    const Response extended = csp_middleware(measured.app, second, accept_anything);

    EXPECT_THAT(first.nonce, testing::MatchesRegex("[A-Za-z0-9+/]{22}"));
    EXPECT_NE(first.nonce, second.nonce);
    EXPECT_THAT(plain.headers.get("content-security-policy").value(),
                AllOf(HasSubstr("; script-src 'self' 'nonce-" + first.nonce + "'; "),
                      HasSubstr("; connect-src 'self' https://hub.norvane.example; ")));
    EXPECT_THAT(extended.headers.get("content-security-policy").value(),
                AllOf(HasSubstr(second.nonce + "' https://stats.example; "),
                      HasSubstr("https://hub.norvane.example https://stats.example; ")));
}

TEST_F(ServerMiddleware, OnlyHttpsAnswersInsistOnHttps) {
    // A readable `x-forwarded-proto` overrides the connection's scheme, even when empty, and its
    // case does not matter. An unreadable one is ignored, and the scheme decides again.
    const std::tuple<const char*, Headers, bool> cases[] = {
        {"", {}, false},
        {"https", {}, true},
        {"", {{"x-forwarded-proto", "HTTPS"}}, true},
        {"https", {{"x-forwarded-proto", ""}}, false},
        {"https", {{"x-forwarded-proto", "\xE9"}}, true},
    };
    for (const auto& [scheme, headers, strict] : cases) {
        const Response response = pass(csp_middleware, {.scheme = scheme, .headers = headers});
        EXPECT_EQ(response.headers.contains("strict-transport-security"), strict) << scheme;
    }
}

TEST_F(ServerMiddleware, TimingCoversTheHandler) {
    const auto slow = [this](Request&) {
        // 12,345,600 ns is 12.3456 ms, reported as 12.3. A layer that stopped timing before the
        // handler ran would miss it.
        clock.advance(12'345'600ns);
        return Response();
    };
    EXPECT_EQ(pass(timing_middleware, {}, slow).headers.get("server-timing"), "app;dur=12.3");
}

TEST_F(ServerMiddleware, ApiCallsAreNotCachedAndKeepTheirUserBusy) {
    const auto tell_if_busy = [this](Request&) {
        // The minute passes before the question is asked, so the user must still count as busy
        // well into a long call.
        clock.advance(1min);
        return Response(Status::ok, "text/plain", app.user_activity.user_is_busy("42") ? "busy" : "idle");
    };
    const std::tuple<const char*, Headers, const char*, const char*> cases[] = {
        {"/api/x", {signed_in}, "busy", "private, no-store"},
        {"/api/x", {}, "idle", "private, no-store"},
        {"/api", {signed_in}, "idle", ""},
    };
    for (const auto& [path, headers, activity, caching] : cases) {
        const Response response = pass(no_store_middleware, {.path = path, .headers = headers}, tell_if_busy);
        EXPECT_EQ(response.body, activity) << path;
        EXPECT_EQ(response.headers.get("cache-control").value_or(""), caching) << path;
    }

    // A handler's own caching rule must stand alone. Reading all the values would reveal a second
    // header added beside it.
    const auto cached = [](Request&) { return Response().with_header("cache-control", "max-age=60"); };
    EXPECT_THAT(pass(no_store_middleware, {.path = "/api/x"}, cached).headers.get_all("cache-control"),
                testing::ElementsAre("max-age=60"));
}

TEST(ServerRouter, LocalModeLeavesOutWhatOnlyASharedServerOffers) {
    // Names match as whole path segments, so `/api/admin/` is left out but `/api/administrator`
    // stays. A query string does not hide a match, as `/api/sync?x` shows. `/ical` stays although
    // what lies below it goes, and `reviews` is matched at the end of a path.
    const std::pair<std::string_view, bool> paths[] = {
        {"/api/admin", false},  {"/api/admin/", false},    {"/api/administrator", true}, {"/api/sync?x", false},
        {"/api/pairing", true}, {"/api/pair/poll", false}, {"/ical/x", false},           {"/ical", true},
        {"/x/reviews/", false}, {"/x/reviews?y=1", false}, {"/x/reviewsx", true},        {"/sync", true},
    };
    for (const auto& [path, allowed] : paths) EXPECT_EQ(local_route_allowed(path), allowed) << path;
}

}  // namespace
}  // namespace kova::server
