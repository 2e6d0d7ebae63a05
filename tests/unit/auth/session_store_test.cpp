/*
 * Exercises sessions from the cookie header through the store to the sealed file that carries a
 * sign-in across desktop restarts. Ages and deadlines are measured on the clock inside each
 * TestApp, which the tests move by hand, so days pass without waiting. The sealed tests keep
 * folder, key and log in the fixture and build a new app for each run, so a later run knows an
 * earlier one only through the folder. Updates go through one small callback whose effect can be
 * counted, which turns a lost or missing update into a wrong token length.
 */
#include "auth/session_store.hpp"

#include <thread>

#include <gmock/gmock.h>

#include "platform/files.hpp"
#include "support/captured_log.hpp"
#include "support/redis_server.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_app.hpp"

namespace kova {
namespace {

using std::chrono::days;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The age is taken off the app's own clock, not the system's. A negative age puts created_at in
// the future: -1h gives now plus 3600 seconds.
UserSession session_of_age(const Clock& clock, std::chrono::seconds age) {
    return {.asp_token = "bridge-token", .created_at = static_cast<std::uint64_t>(clock.unix_seconds() - age.count())};
}

// Appends exactly one character, so the token's length equals the number of updates that took
// effect.
void lengthen_token(UserSession& session) {
    session.csrf_token += "x";
}

TEST(SessionCookie, IsReadFromTheFirstHeaderOnly) {
    // The first exact match wins and blanks around the pair are trimmed. An empty value is still a
    // value, unlike nullopt. A blank before the equals sign, another case or a longer name is no
    // match, and a non-ASCII byte elsewhere in the header discards all of it.
    const std::pair<http::Headers, std::optional<std::string>> cases[] = {
        {{{"Cookie", "a=1;\t kova_session=one ; kova_session=two"}}, "one"},
        {{{"Cookie", "kova_session="}}, ""},
        {{{"Cookie", "kova_session =one; KOVA_SESSION=two; old_kova_session=three"}}, std::nullopt},
        {{{"Cookie", "kova_session=one; name=é"}}, std::nullopt},
        {{{"Cookie", "a=1"}, {"Cookie", "kova_session=one"}}, std::nullopt},
        {{}, std::nullopt}};
    for (const auto& [headers, id] : cases) EXPECT_EQ(session_id_from_cookies(headers), id);
}

TEST(SessionCookie, IsSecureOnlyWhenAsked) {
    EXPECT_EQ(session_cookie("abc", 60s, true), "kova_session=abc; Path=/; HttpOnly; Secure; SameSite=Lax; Max-Age=60");
    EXPECT_EQ(clear_session_cookie(false), "kova_session=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0");
}

struct SessionStore : testing::Test, TestApp {};

TEST_F(SessionStore, ASessionNeverOutlivesItsGreatestAge) {
    // What is left is seven days minus the age, held between 0 and 24h. At two days old, five days
    // remain and the cap gives 24h; one second short of seven days leaves 1s.
    const std::pair<std::chrono::seconds, std::chrono::seconds> cases[] = {
        {-1h, 24h}, {days(2), 24h}, {days(7) - 1s, 1s}, {days(7), 0s}, {days(8), 0s}};
    for (auto [age, left] : cases) EXPECT_EQ(remaining_session_ttl(app, session_of_age(clock, age)), left);
    // Zero means that no creation time is known, so it is not read as an age of decades.
    EXPECT_EQ(remaining_session_ttl(app, {.created_at = 0}), 24h);
}

TEST_F(SessionStore, AnUpdateKeepsTheDeadlineUnlessAskedAndCreatesNothing) {
    create_session(app, "kept", session_of_age(clock, 0s));
    create_session(app, "renewed", session_of_age(clock, 0s));
    // Both sessions now have one hour left. The plain update keeps that hour, while the renewing
    // one starts a new 24h, well inside the seven days.
    clock.advance(23h);
    EXPECT_EQ(update_session(app, "kept", lengthen_token).value().csrf_token, "x");
    EXPECT_TRUE(update_session(app, "renewed", lengthen_token, SessionLifetime::renew));

    clock.advance(1h);
    // Asking for a renewal does not bring back an expired session, and the load after it shows
    // that nothing was written.
    EXPECT_FALSE(update_session(app, "kept", lengthen_token, SessionLifetime::renew));
    EXPECT_FALSE(load_session(app, "kept"));
    EXPECT_TRUE(load_session(app, "renewed"));
}

TEST_F(SessionStore, ConcurrentUpdatesLoseNothing) {
    create_session(app, "abc", {});
    parallel_for(200, 8, [&](std::size_t) { update_session(app, "abc", lengthen_token); });
    EXPECT_EQ(load_session(app, "abc")->csrf_token.size(), 200U);
}

TEST(SessionStoreOnRedis, UpdatesFromTwoServersLoseNothing) {
    const RedisServer redis;
    const auto options = redis.backing(test_options());
    // Two apps share one Redis and the turns alternate between them, so a lock held inside one
    // process could not keep these updates apart.
    const TestApp servers[] = {TestApp(options), TestApp(options)};

    create_session(servers[0].app, "abc", {});
    parallel_for(40, 4, [&](std::size_t turn) { update_session(servers[turn % 2].app, "abc", lengthen_token); });
    EXPECT_EQ(load_session(servers[1].app, "abc")->csrf_token.size(), 40U);
}

struct SealedSession : testing::Test {
    /// One run of the desktop program, up to the point where it serves.
    [[nodiscard]] std::unique_ptr<TestApp> start(std::chrono::seconds later = 0s) const {
        auto options = test_options();
        // The lambda reads the fixture's key each time it is called, so a test can replace or
        // clear the key even while a run is alive.
        options.session_folder = {folder.path(), [this] { return key; }};
        auto run = std::make_unique<TestApp>(std::move(options), first_start + later);
        restore_desktop_session(run->app);
        return run;
    }

    // The run ends with this method, so its memory is gone and only the sealed file remains.
    void sign_in(std::string_view id) const {
        const auto run = start();
        create_session(run->app, id, session_of_age(run->clock, 0s));
    }

    // Fixed once, so that every offset passed to start counts from the same instant.
    const WallTime first_start = std::chrono::system_clock::now();
    TemporaryFolder folder;
    std::optional<crypto::Key> key = crypto::Key::random();
    CapturedLog log;
};

TEST_F(SealedSession, SurvivesARestartWithItsUpdatesAndItsAge) {
    sign_in("earlier");
    // The second sign-in takes the place of the first, whose file must be gone.
    sign_in("abc");
    ASSERT_THAT(folder.names(), ElementsAre("session-abc.sealed"));
    const auto path = folder.path() / "session-abc.sealed";
    EXPECT_EQ(std::filesystem::status(path).permissions(), files::owner_only);
    EXPECT_FALSE(files::read(path)->contains("bridge-token"));
    update_session(start()->app, "abc", lengthen_token);

    // created_at still dates from the sign-in, so a restored session gets the one hour left of its
    // seven days and not a fresh 24h.
    const auto run = start(days(7) - 1h);
    ASSERT_TRUE(load_session(run->app, "abc"));
    EXPECT_EQ(load_session(run->app, "abc")->csrf_token, "x");
    EXPECT_THAT(log.text(), HasSubstr("session restaurée"));
    run->clock.advance(1h);
    EXPECT_FALSE(load_session(run->app, "abc"));

    EXPECT_FALSE(load_session(start(days(7))->app, "abc"));
    EXPECT_THAT(folder.names(), IsEmpty());
}

TEST_F(SealedSession, TheStartDeletesDamagedAndHalfWrittenFilesAndNoOthers) {
    sign_in("abc");
    // With another key the intact file can no longer be opened, so it counts as damaged.
    key = crypto::Key::random();
    const auto* kept_twin = "kova.0123456789abcdef0123456789abcdef.tmp";
    for (const auto* name : {"session-short.sealed", "session-a_b.sealed", "session-.sealed", "kova.toml", kept_twin,
                             "session-abc.0123456789abcdef0123456789abcdef.tmp"}) {
        ASSERT_TRUE(files::replace(folder.path() / name, "text", files::owner_only));
    }
    EXPECT_FALSE(load_session(start()->app, "abc"));
    // Three of the seven files go: the two with a well-formed session name that cannot be opened,
    // and the session's temporary file. An empty id or one with an underscore is not a session
    // name, so those files stay.
    EXPECT_THAT(folder.names(), ElementsAre(kept_twin, "kova.toml", "session-.sealed", "session-a_b.sealed"));
}

TEST_F(SealedSession, WaitsOutALockedCredentialStore) {
    sign_in("abc");
    // No key at all stands for the locked store. Unlike a wrong key, it must leave the file in
    // place for a later start.
    const auto real_key = std::exchange(key, std::nullopt);
    EXPECT_FALSE(load_session(start()->app, "abc"));
    key = real_key;
    const auto run = start();
    EXPECT_TRUE(load_session(run->app, "abc"));

    key.reset();
    EXPECT_TRUE(update_session(run->app, "abc", lengthen_token));
    EXPECT_THAT(log.text(), HasSubstr("session non persistée: clé de scellement absente"));
    EXPECT_THAT(folder.names(), ElementsAre("session-abc.sealed"));
}

TEST_F(SealedSession, AnIdCannotNameAnotherFile) {
    sign_in("abc");
    // With this directory present, "session-/../session-abc.sealed" resolves to the real file.
    // Without it the path could fail to resolve, and the test would pass for the wrong reason.
    std::filesystem::create_directory(folder.path() / "session-");
    const auto run = start();
    delete_session(run->app, "/../session-abc");
    create_session(run->app, "/../other", {});
    EXPECT_THAT(folder.names(), ElementsAre("session-", "session-abc.sealed"));
}

TEST_F(SealedSession, ASealUnderWayCannotUndoASignOut) {
    // Does nothing at first, so that creating the session is undisturbed. It is declared before
    // the app, which calls it through the key lambda, and so outlives it.
    std::function<void()> while_sealing = [] {};
    auto options = test_options();
    options.session_folder = {folder.path(), [&] {
                                  while_sealing();
                                  return key;
                              }};
    const TestApp run(std::move(options));
    create_session(run.app, "abc", {});

    // Runs while the update is asking for the key. It holds the seal back until the sign-out has
    // made the session unloadable, so the write can only finish after that. It waits for the
    // session to vanish, not for delete_session to return.
    while_sealing = [&] {
        run.app.tasks.spawn("sign-out", [&] { delete_session(run.app, "abc"); });
        while (load_session(run.app, "abc")) std::this_thread::yield();
    };
    update_session(run.app, "abc", lengthen_token);
    run.app.tasks.wait_until_idle();
    EXPECT_THAT(folder.names(), IsEmpty());
}

}  // namespace
}  // namespace kova
