#include "cache/remote_cache.hpp"

#include <gmock/gmock.h>

#include "support/captured_log.hpp"
#include "support/stand_in_school.hpp"
#include "support/test_app.hpp"

namespace kova {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Pointee;
using testing::SizeIs;

TEST(RemoteEndpoint, AddsTheKeyAsOneSegment) {
    // The key must stay one path segment, so a slash, blank, question mark or hash in it is
    // percent-encoded, while ":", "@" and "^" remain. The base keeps its path and query, its
    // blanks are trimmed and its host is lowered. A base without an http scheme gives no address.
    const std::tuple<std::string_view, std::string_view, std::optional<std::string>> cases[] = {
        {"https://cache.example", "events:7", "https://cache.example/c/events:7"},
        {" HTTPS://Cache.example/v1/ ", "a@b^c", "https://cache.example/v1/c/a@b^c"},
        {"https://cache.example/v1?x=1", "../é ?#%\\", "https://cache.example/v1/c/..%2F%C3%A9%20%3F%23%25%5C?x=1"},
        {"cache.example", "key", std::nullopt},
        {"mailto:cache@example.org", "key", std::nullopt}};
    for (const auto& [base, key, url] : cases) EXPECT_EQ(remote_endpoint(base, "c", key), url) << base;
}

/// Two instances on one service. Its values outlast a test, so each test has a key of its own.
struct SharedCache : testing::Test {
    const StandInSchool school;
    const TestApp first{school.options(school.shared_cache_settings())};
    const TestApp second{school.options(school.shared_cache_settings())};
    const Cache& writer = first.app.cache;
    const Cache& reader = second.app.cache;
    const std::string key = "annuaire:é / " + crypto::random_hex_token();
};

TEST_F(SharedCache, AValueTravelsOnceAndThenStaysForAQuarterOfAnHour) {
    writer.set_json(key, "value", 1h);
    EXPECT_EQ(school.requests().at(0).headers.at("x-cache-ttl"), "3600");

    // The string cannot be read as an int, so nothing is kept locally and exists finds nothing.
    EXPECT_FALSE(reader.get_json<int>(key) || reader.exists(key));
    EXPECT_THAT(reader.get_json<std::string>(key), Pointee(std::string("value")));
    second.clock.advance(899s);
    EXPECT_TRUE(reader.get_json<std::string>(key));
    // One write and two reads: the failed int read and the first string read. The later read came
    // from the local copy, which lasts 900 seconds although the service holds the value for an
    // hour.
    EXPECT_THAT(school.requests(), SizeIs(3));
    second.clock.advance(1s);
    EXPECT_FALSE(reader.exists(key));
}

TEST_F(SharedCache, NothingButTheTypedValuesOfSharedKeysLeavesTheInstance) {
    for (const auto* own : {"session:abc", "grades:report:42", "events:user:42:a:b"}) {
        writer.set_json(own, 1, 1h);
        EXPECT_FALSE(reader.get_json<int>(own));
    }
    // An untyped write stays local. The text is no JSON, and the failed read does not turn to the
    // service either.
    reader.set_ex(key, "broken", 1h);
    EXPECT_FALSE(reader.get_json<int>(key));

    auto settings = school.shared_cache_settings();
    // A blank token switches the service off. With nobody to coordinate with, each request for the
    // flight is then granted.
    settings.at("KOVA_CACHE_TOKEN") = "  ";
    const TestApp alone(school.options(settings));
    alone.app.cache.set_json(key, 1, 1h);
    EXPECT_TRUE(alone.app.cache.acquire_flight(key, 1h) && alone.app.cache.acquire_flight(key, 1h));
    EXPECT_THAT(school.requests(), IsEmpty());
}

TEST_F(SharedCache, ASlowAnswerDoesNotOverwriteANewerWrite) {
    writer.set_json(key, 1, 1h);
    school.fault({.action = "hang"});
    second.app.tasks.spawn("read", [&] { std::ignore = reader.get_json<int>(key); });
    // Request one was the write, so the second is the read that now hangs. Only then may the local
    // write happen, or the test would not cover the overlap.
    school.await_requests("cache", 2);
    reader.set_ex(key, "2", 1h);
    school.clear_faults();
    second.app.tasks.wait_until_idle();
    EXPECT_EQ(reader.get(key), "2");
}

TEST_F(SharedCache, AnEnormousAnswerIsAMiss) {
    // Built directly to allow two minutes for the large transfer.
    const RemoteCache service(first.app.config.cache_api_url, first.app.config.cache_token,
                              {first.app.transport, {.timeout = 2min}});
    const CapturedLog log;
    // One byte more than 32 MiB. The empty log afterwards shows that the service took the value,
    // so the miss arises in reading it.
    service.set(key, std::string((std::size_t{32} << 20) + 1, 'x'), 1h);
    ASSERT_EQ(log.text(), "");
    EXPECT_FALSE(service.get(key).has_value());
}

TEST_F(SharedCache, OneInstanceGetsTheFlight) {
    EXPECT_TRUE(writer.acquire_flight(key, 1h));
    EXPECT_FALSE(reader.acquire_flight(key, 1h));
}

TEST_F(SharedCache, AFailingServiceLeavesTheLocalCacheWorking) {
    const CapturedLog log;
    // Fails just the write's request; the value must still be in the writer's local cache.
    school.fault({.action = "status", .status = 404, .times = 1});
    writer.set_json(key, 1, 1h);
    EXPECT_THAT(writer.get_json<int>(key), Pointee(1));

    school.fault({.action = "drop"});
    // With the service configured but unreachable the flight is refused, unlike with no service at
    // all.
    EXPECT_FALSE(reader.get_json<int>(key) || reader.acquire_flight(key, 1h));
    EXPECT_THAT(log.text(),
                AllOf(HasSubstr("remote cache set refused: 404 Not Found"), HasSubstr("remote cache get failed"),
                      Not(HasSubstr("/v1/")), Not(HasSubstr(second.app.config.cache_token))));
}

}  // namespace
}  // namespace kova
