/*
 * Checks how request data becomes typed values, how callers are identified, and how a download's
 * file name is written into its header. Requests are built by hand and passed straight to the
 * functions under test, with no router or middleware in between. `post` supplies a body on demand
 * and `refusal_of` flattens the outcome into one string, so accepted and refused input fit in the
 * same tables. Tests that need sessions create them in the store of their own `TestApp`, and later
 * calls find them through the cookie or the session id.
 */
#include "routes/handler.hpp"

#include <string>
#include <tuple>

#include <gmock/gmock.h>

#include "auth/session_store.hpp"
#include "records/requests.hpp"
#include "routes/admin.hpp"
#include "routes/agenda.hpp"
#include "routes/assos.hpp"
#include "routes/feeds.hpp"
#include "routes/rooms.hpp"
#include "support/test_app.hpp"

namespace kova::routes {
namespace {

using http::Headers;
using testing::StartsWith;

// The body source ignores the size limit it is given and hands out a copy on each call. A `body`
// holding an error status therefore stands for a read that failed, such as one over the limit.
Request post(std::string content_type, http::Body body) {
    return {.method = "POST",
            .headers = {{"content-type", std::move(content_type)}},
            .body_source = [body = std::move(body)](std::size_t) { return body; }};
}

// Status and text are joined, as in "415 Expected request…", so one prefix match checks both.
template <class T>
std::string refusal_of(const Extracted<T>& extracted) {
    if (extracted) return "accepted";
    return std::to_string(std::to_underlying(extracted.error().status)) + " " + extracted.error().body;
}

TEST(Extractors, ReadAndRefuseQueriesAndForms) {
    // The unknown `x` is skipped, `+` becomes a space, `%C3%A9` decodes to é, and the lone byte
    // `%FF`, which is not valid UTF-8, becomes U+FFFD instead of failing the read.
    EXPECT_EQ(read_query<HandoffQuery>({.query = "x=1&t=a+%C3%A9%FF"}).value().t, "a é\uFFFD");
    EXPECT_EQ(refusal_of(read_query<HandoffQuery>({.query = "t=1&t=2"})),
              "400 Failed to deserialize query string: duplicate field `t`");

    const char* form = "application/x-www-form-urlencoded; charset=UTF-8";
    // Pairs must be split before they are decoded: `%26` turns into `&` inside the password and
    // must not start a new field.
    Request whole = post(form, "username=demo&password=a%26b");
    EXPECT_EQ(read_form<LoginForm>(whole).value().password.view(), "a&b");
    Request partial = post(form, "username=demo");
    EXPECT_EQ(refusal_of(read_form<LoginForm>(partial)),
              "422 Failed to deserialize form body: missing field `password`");
    Request mistyped = post("text/plain", "username=demo&password=demo");
    EXPECT_THAT(refusal_of(read_form<LoginForm>(mistyped)), StartsWith("415 Form requests must have"));
    EXPECT_TRUE(mistyped.body_source) << "the body must stay unread";
}

TEST(Extractors, ReadAndRefuseJson) {
    const char* json = "application/json";
    const char* not_json = "400 Failed to parse the request body as JSON: ";
    // Text that is not JSON gives 400, JSON of the wrong shape gives 422, and an error from the
    // body source keeps its own status. The hundred thousand open brackets must end in an ordinary
    // 400, where a parser recursing without limit could exhaust the stack.
    const std::tuple<const char*, http::Body, const char*> cases[] = {
        {"Application/JSON; charset=utf-8", R"({"url":"x"})", "accepted"},
        {"text/plain", R"({"url":"x"})", "415 Expected request with `Content-Type: application/json`"},
        {json, "", not_json},
        {json, R"({"url":"x"} x)", not_json},
        {json, "{\"url\":\"\xFF\"}", not_json},
        {json, R"({"other":)" + std::string(100'000, '['), not_json},
        {json, R"({"url":1})", "422 Failed to deserialize the JSON body into the target type: url: invalid type"},
        {json, std::unexpected(Status::payload_too_large), "413"},
    };
    for (const auto& [type, body, outcome] : cases) {
        Request request = post(type, body);
        EXPECT_THAT(refusal_of(read_json<FeedBody>(request)), StartsWith(outcome));
    }
}

TEST(Extractors, BelieveForwardingHeadersFromTrustedProxiesOnly) {
    const TestApp test;
    const http::Header real_ip{"x-real-ip", "198.51.100.7"};
    const std::tuple<const char*, Headers, std::string> cases[] = {
        {"", {real_ip}, "unknown"},
        {"203.0.113.1", {real_ip, {"x-forwarded-for", "10.0.0.2"}}, "203.0.113.1"},
        {"::ffff:127.0.0.1", {real_ip}, "::ffff:127.0.0.1"},
        {"10.1.2.3", {}, "10.1.2.3"},
        {"::1", {real_ip, {"x-forwarded-for", "203.0.113.9 , 10.0.0.2"}}, "203.0.113.9"},
        {"127.0.0.1", {real_ip, {"x-forwarded-for", ",10.0.0.2"}}, ""},
        {"127.0.0.1", {real_ip, {"x-forwarded-for", "\xE9"}}, "198.51.100.7"},
        {"127.0.0.1", {{"x-forwarded-for", std::string(100, 'a')}}, std::string(64, 'a')},
        // What a client writes itself lies left of what the proxies append, and is never believed.
        {"127.0.0.1", {{"x-forwarded-for", "203.0.113.66, 198.51.100.20 ,10.0.0.2"}}, "198.51.100.20"},
        {"127.0.0.1",
         {{"x-forwarded-for", "203.0.113.66"}, {"x-forwarded-for", "198.51.100.20, ::1"}},
         "198.51.100.20"},
        {"127.0.0.1", {{"x-forwarded-for", "10.0.0.3, 10.0.0.2"}}, "10.0.0.3"},
        {"127.0.0.1", {{"x-forwarded-for", "203.0.113.66, not an address, 10.0.0.2"}}, "not an address"},
    };
    for (const auto& [peer, headers, expected] : cases) {
        EXPECT_EQ(client_ip(test.app, {.headers = headers, .peer = peer}), expected) << peer;
    }
}

TEST(Extractors, MatchABearerTokenExactly) {
    // The scheme's case, the single space and the whole remainder must match. An empty expected
    // token matches nothing, so a token left unset cannot be met by a bare "Bearer ".
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Bearer secret", "secret", true},
        {"bearer secret", "secret", false},
        {"Bearer secre", "secret", false},
        {"secret", "secret", false},
        {"Bearer ", "", false},
        {"Bearer secret ", "secret", false},
        {"Bearer secret\t", "secret", false},
    };
    for (const auto& [header, token, matches] : cases) {
        EXPECT_EQ(has_bearer_token({.headers = {{"authorization", header}}}, token), matches) << header;
    }
}

TEST(Extractors, TwoFirstPagesGetOneCsrfTokenAndLoseNoOtherChange) {
    const TestApp test;
    create_session(test.app, "abc", {.user_id = "42"});
    // This snapshot is taken before the update below, so it holds neither the renewed `asp_token`
    // nor any CSRF token. Writing it back whole would undo the update.
    const SignedInUser stale =
        session_from_request(test.app, {.headers = {{"cookie", "a=b; kova_session=abc"}}}).value();
    update_session(test.app, "abc", [](UserSession& session) { session.asp_token = "renewed"; });

    const std::string token = ensure_csrf_token(test.app, stale);
    EXPECT_EQ(token.size(), 22);
    // The snapshot still has no token, so the second call must find the stored one. A fresh token
    // here would invalidate the one already given to the first page.
    EXPECT_EQ(ensure_csrf_token(test.app, stale), token);
    EXPECT_EQ(load_session(test.app, "abc")->csrf_token, token);
    EXPECT_EQ(load_session(test.app, "abc")->asp_token, "renewed");

    // A page still being built gets a token of the usual size, but storing it must not bring the
    // deleted session back.
    delete_session(test.app, "abc");
    EXPECT_EQ(ensure_csrf_token(test.app, stale).size(), 22);
    EXPECT_FALSE(load_session(test.app, "abc"));
}

TEST(Handlers, KnowWhoAsksBeforeTheyReadABody) {
    const TestApp test;
    create_session(test.app, "student", {.user_id = "42"});
    using Handler = Response (*)(const AppState&, Request&);
    // Without a session the answer is 401; with a session that lacks admin rights it is 403. Both
    // must come before the body is touched.
    const std::tuple<const char*, Handler, Status> cases[] = {
        {"", events_batch, Status::unauthorized},
        {"", set_ical_feed, Status::unauthorized},
        {"", admin_save_asso, Status::unauthorized},
        {"", admin_room_map, Status::unauthorized},
        {"", admin_seed_catalog, Status::unauthorized},
        {"kova_session=student", admin_save_asso, Status::forbidden},
        {"kova_session=student", admin_room_map, Status::forbidden},
        {"kova_session=student", admin_seed_catalog, Status::forbidden},
    };
    for (const auto& [cookie, handler, refusal] : cases) {
        Request request = post("application/json", "[0,0,0]");
        request.headers.add("cookie", cookie);
        EXPECT_EQ(handler(test.app, request).status, refusal);
        EXPECT_TRUE(request.body_source) << "the body must stay unread";
    }
}

TEST(Answers, AFileNameCannotBreakOutOfItsHeader) {
    // A raw quote would end the quoted name and a line break would end the header. Each of the
    // five characters é, ", \, CR and LF becomes one underscore, though é is two bytes, and
    // `filename*` carries the real name percent-encoded. A plain name needs no second form.
    const std::pair<const char*, const char*> cases[] = {
        {"Semaine 12.pdf", R"(attachment; filename="Semaine 12.pdf")"},
        {"é\"\\\r\n.pdf", R"(attachment; filename="_____.pdf"; filename*=UTF-8''%C3%A9%22%5C%0D%0A.pdf)"},
    };
    for (const auto& [name, header] : cases) {
        EXPECT_EQ(attachment_answer("application/pdf", name, "").headers.get("content-disposition"), header);
    }
}

}  // namespace
}  // namespace kova::routes
