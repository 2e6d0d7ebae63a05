// A shared server whose Redis goes away for a moment: the sessions are still there once it is back, so nothing that
// the server answers meanwhile may sign anybody out, and the sign-in limit must not lapse.
#include <future>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "auth/session_store.hpp"
#include "modules/sign_in.hpp"
#include "modules/signature/stored_captures.hpp"
#include "platform/text.hpp"
#include "platform/time.hpp"
#include "server/router.hpp"
#include "support/pulse_gestures.hpp"
#include "support/redis_server.hpp"
#include "support/stand_in_school.hpp"
#include "support/temporary_folder.hpp"

namespace kova::server {
namespace {

using http::Status;
using testing::HasSubstr;
using testing::IsEmpty;

struct StoreOutage : testing::Test {
    [[nodiscard]] AppOptions shared_options() const {
        auto options = redis.backing(school.options({{"KOVA_SIGNATURE_KEY", std::string(64, 'c')},
                                                     {"KOVA_SIGNATURE_USERS", "42"},
                                                     {"FICHES_ROOT", fiches.path().string()}}));
        options.mode = Mode::shared;
        return options;
    }

    [[nodiscard]] http::Response send(std::string method, std::string path, std::string_view session_id = {},
                                      std::string body = {},
                                      std::string_view content_type = "application/x-www-form-urlencoded") const {
        const auto [target, query] = text::split_once(path, "?").value_or(text::Halves{path, ""});
        http::Request request{.method = std::move(method), .path = std::string(target), .query = std::string(query)};
        request.peer = "203.0.113.7";
        if (!session_id.empty()) request.headers.add("cookie", fmt::format("kova_session={}", session_id));
        if (!csrf_token.empty()) request.headers.add("x-csrf-token", csrf_token);
        if (!body.empty()) request.headers.add("content-type", std::string(content_type));
        request.body_source = [body = std::move(body)](std::size_t) { return http::Body(body); };
        http::Response response = site(request);
        if (response.stream) response.stream([&](std::string_view piece) { response.body += piece; });
        return response;
    }

    RedisServer redis;
    StandInSchool school;
    TemporaryFolder fiches;
    ManualClock clock;
    AppState app{clock, shared_options()};
    const http::Handler site = build_router(app, "static");
    std::string csrf_token;
};

TEST_F(StoreOutage, ASessionThatCannotBeReadIsTryAgainAndNeverSignedOut) {
    const SignedInUser user = sign_in_as(app, "demo");
    csrf_token = user.session->csrf_token;
    redis.stop();

    const std::pair<std::string_view, std::string_view> requests[] = {
        {"GET", "/api/whoami"}, {"POST", "/api/session/ping"}, {"GET", "/planning"},
        {"GET", "/"},           {"GET", "/api/grades"},        {"GET", "/api/user/campus"},
    };
    for (const auto& [method, path] : requests) {
        const auto answer = send(std::string(method), std::string(path), user.session_id);
        EXPECT_EQ(answer.status, Status::service_unavailable) << method << " " << path;
        EXPECT_EQ(answer.body, "KOVA est momentanément indisponible, réessaie dans un instant.") << path;
        EXPECT_EQ(answer.headers.get("retry-after"), "5") << path;
        EXPECT_THAT(answer.headers.get_all("set-cookie"), IsEmpty()) << path;
    }
    // Without a cookie there is nothing to look up, and nobody to keep signed in.
    EXPECT_EQ(send("GET", "/api/whoami").status, Status::unauthorized);

    // A Redis that keeps its data on disk brings the session back with it.
    redis.start();
    ASSERT_TRUE(try_create_session(app, user.session_id, *user.session));
    EXPECT_EQ(send("GET", "/api/whoami", user.session_id).status, Status::ok);
}

// The captures are still in the store: the student must be told to try again, not to record a signature anew.
TEST_F(StoreOutage, ASignedSheetAskedForAsTheStoreGoesIsTryAgain) {
    const SignedInUser user = sign_in_as(app, "demo");
    const auto now = app.clock.unix_seconds();
    const StoredCapture capture{
        .capture = signature::pulse_signature(6, 0.15), .captured_at = now, .expires_at = now + 3600};
    ASSERT_TRUE(signature::store_captures(app, "42", {.captures = {capture}}));
    school.reset();

    // The store goes while the portal is read, once the session has been found.
    school.fault({.path = "Agenda", .action = "hang", .times = 1});
    const std::string week = date_key(monday_of(clock.local_today()));
    auto sheet = std::async(std::launch::async, [&] {
        return send("GET", fmt::format("/api/emargement/{}.xlsx?signer=1", week), user.session_id);
    });
    school.await_requests("Agenda");
    redis.stop();
    school.clear_faults();
    const auto answer = sheet.get();
    EXPECT_EQ(answer.status, Status::service_unavailable) << answer.body;
    EXPECT_EQ(answer.body,
              "Les signatures sont momentanément injoignables : rien n'a été modifié. Réessaie dans un "
              "instant.");
    EXPECT_EQ(answer.headers.get("retry-after"), "5");
}

// The store still gives the session, but takes no write: each change is one to try again once the store is back.
TEST_F(StoreOutage, AChangeThatTheStoreCannotTakeIsTryAgain) {
    const SignedInUser user = sign_in_as(app, "demo");
    csrf_token = user.session->csrf_token;
    const std::string capture = json::write(signature::pulse_signature(6, 0.15));
    ASSERT_TRUE(redis.call({"ACL", "SETUSER", "default", "resetkeys", "%R~*"}));

    const std::string fiche =
        "--b\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nAnnales\r\n"
        "--b\r\nContent-Disposition: form-data; name=\"file\"; "
        "filename=\"a.pdf\"\r\n\r\n%PDF-1.4\n%%EOF\n\r\n--b--\r\n";
    struct Change {
        std::string method;
        std::string path;
        std::string body;
        std::string_view said;
        std::string_view content_type = "application/json";
    };
    const Change changes[] = {
        {"POST", "/api/signature", capture, R"("error":"unavailable")"},
        {"DELETE", "/api/signature", "", R"("error":"unavailable")"},
        {"DELETE", "/api/signature/x", "", R"("error":"unavailable")"},
        {"POST", "/api/emargement/ue-pairing", R"({"title": "Soutien", "code": "INF110"})", "réessaie dans un instant"},
        {"POST", "/api/fiches/ue/INF110", fiche, "Réessaie dans un instant", "multipart/form-data; boundary=b"},
    };
    for (const auto& [method, path, body, said, content_type] : changes) {
        const auto answer = send(method, path, user.session_id, body, content_type);
        EXPECT_EQ(answer.status, Status::service_unavailable) << method << " " << path;
        EXPECT_THAT(answer.body, HasSubstr(said)) << method << " " << path;
        EXPECT_EQ(answer.headers.get("retry-after"), "5") << method << " " << path;
    }
}

// The store takes the lock and gives the captures, then refuses to keep the new list: the key is fine, so the student
// must hear "try again", and the lock must not outlive the refusal.
TEST_F(StoreOutage, ACaptureThatTheStoreLocksButWillNotKeepIsTryAgain) {
    const SignedInUser user = sign_in_as(app, "demo");
    csrf_token = user.session->csrf_token;
    const std::string capture = json::write(signature::pulse_signature(6, 0.15));
    ASSERT_TRUE(redis.call({"ACL", "SETUSER", "default", "resetkeys", "%R~*", "%RW~signature:lock:*"}));

    const auto refused = send("POST", "/api/signature", user.session_id, capture, "application/json");
    EXPECT_EQ(refused.status, Status::service_unavailable);
    EXPECT_THAT(refused.body, HasSubstr(R"("error":"unavailable")"));
    EXPECT_EQ(refused.headers.get("retry-after"), "5");

    ASSERT_TRUE(redis.call({"ACL", "SETUSER", "default", "resetkeys", "~*"}));
    EXPECT_THAT(send("GET", "/api/signature", user.session_id).body, HasSubstr(R"("stored":false)"));
    const auto saved = send("POST", "/api/signature", user.session_id, capture, "application/json");
    EXPECT_EQ(saved.status, Status::ok) << saved.body;
    EXPECT_THAT(saved.body, HasSubstr(R"("stored":true)"));
}

TEST_F(StoreOutage, NoSignInIsTriedWhileItsAttemptsCannotBeCounted) {
    redis.stop();
    const auto answer = send("POST", "/auth/login-stream", {}, "username=demo&password=demo");
    EXPECT_EQ(answer.status, Status::service_unavailable);
    EXPECT_EQ(answer.body, "La connexion est momentanément indisponible, réessaie dans un instant.");
    EXPECT_EQ(answer.headers.get("retry-after"), "5");
    EXPECT_THAT(school.requests(), IsEmpty());

    const auto hand_off = send("GET", "/auth/handoff?t=6f0c1a52-6f55-4f0e-9d0c-2b7a6a3f7f10");
    EXPECT_EQ(hand_off.status, Status::service_unavailable);
    EXPECT_EQ(hand_off.headers.get("retry-after"), "5");
}

// Each new sync token may come to hold a stored report, so none is given while they cannot be counted.
TEST_F(StoreOutage, NoSyncTokenIsGivenWhileNewTokensCannotBeCounted) {
    redis.stop();
    const auto answer = send("GET", "/sync");
    EXPECT_EQ(answer.status, Status::service_unavailable);
    EXPECT_EQ(answer.body, "Le service est momentanément indisponible, réessaie dans un instant.");
    EXPECT_EQ(answer.headers.get("retry-after"), "5");
    EXPECT_THAT(answer.headers.get_all("set-cookie"), IsEmpty());
}

TEST_F(StoreOutage, ASignInWhoseSessionCannotBeStoredEndsInFailure) {
    const auto session_id =
        sign_in(app, std::make_shared<const Credentials>("demo", SecretText("demo")), [&](SignInStep step) {
            if (step == SignInStep::storing) redis.stop();
        });
    EXPECT_EQ(session_id, std::unexpected(SignInFailure::storing));
}

}  // namespace
}  // namespace kova::server
