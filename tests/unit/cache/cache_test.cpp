/*
 * Holds the memory and Redis backends to one contract for lifetimes, counters, collections and
 * locks, then tests what is particular to each. The shared cases run once per backend and let time
 * go by through one helper, which hides that Redis does not follow the app's clock. The memory
 * cases look at decoded values that are shared and freed, the Redis cases at outages, logging and
 * addresses. Plain calls turn a failure into a miss, while the try_ calls report it, and several
 * tests rest on that difference.
 */
#include "cache/cache.hpp"

#include <algorithm>
#include <limits>

#include <gmock/gmock.h>

#include "platform/text.hpp"
#include "support/captured_log.hpp"
#include "support/redis_server.hpp"
#include "support/test_app.hpp"

namespace kova {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Pair;
using testing::Pointee;
using testing::UnorderedElementsAre;

using Numbers = std::vector<int>;

/// The same cases on both backends.
struct AnyCache : testing::TestWithParam<Backend> {
    /// Redis has a clock of its own, so there every deadline comes closer instead.
    void pass(std::chrono::seconds time) const {
        // The app's clock moves on both backends, since code outside Redis reads it too.
        test.clock.advance(time);
        if (!redis) return;
        // PTTL is negative for a key without a deadline, so such keys are left alone. A key with
        // 2h left that is aged by 1h goes from 7200000 to 3600000 ms; one that reaches zero or
        // less is deleted by PEXPIRE.
        constexpr std::string_view age_keys = R"(
            for _, key in ipairs(redis.call('KEYS', '*')) do
                local left = redis.call('PTTL', key)
                if left >= 0 then redis.call('PEXPIRE', key, string.format('%d', left - ARGV[1] * 1000)) end
            end)";
        ASSERT_TRUE(redis->call({"EVAL", age_keys, "0", std::to_string(time.count())}));
    }

    // The order of these members matters: the app's options need the server, and cache refers into
    // the app. They are destroyed in reverse, so the app goes before its server.
    const std::unique_ptr<RedisServer> redis = GetParam() == Backend::redis ? std::make_unique<RedisServer>() : nullptr;
    const TestApp test{redis ? redis->backing(test_options()) : test_options()};
    const Cache& cache = test.app.cache;
};

INSTANTIATE_TEST_SUITE_P(Backends, AnyCache, testing::Values(Backend::memory, Backend::redis),
                         [](const auto& info) { return info.param == Backend::memory ? "memory" : "redis"; });

TEST_P(AnyCache, KeepsValuesForTheirLifetime) {
    // The length is given because the text holds a NUL, at which a plain literal would end: six
    // single bytes and two for é make 8.
    const std::string awkward("a b\r\n\0é", 8);
    cache.set_json("numbers", Numbers{1, 2}, 1h);
    cache.set_ex(awkward, awkward, 2h);
    cache.set_ex("empty", "", std::chrono::seconds::max());
    cache.set_ex("decade", "", std::chrono::days(3650));
    EXPECT_THAT(cache.get_json<Numbers>("numbers"), Pointee(ElementsAre(1, 2)));
    EXPECT_EQ(cache.get("numbers"), "[1,2]");

    pass(1h);
    EXPECT_FALSE(cache.get_json<Numbers>("numbers") || cache.exists("numbers") || cache.del("numbers"));
    // The outer value says that the cache answered, the inner nullopt that the key is absent.
    EXPECT_EQ(cache.try_get("numbers").value(), std::nullopt);
    EXPECT_EQ(cache.get(awkward), awkward);
    EXPECT_TRUE(cache.del(awkward));
    EXPECT_FALSE(cache.del(awkward));
    // An hour and 300 days have passed, still short of 365 days. The 66 days that follow bring it
    // to 366, past the year but far from the decade.
    pass(std::chrono::days(300));
    EXPECT_EQ(cache.get("empty"), "");

    // A lifetime that the clock cannot count to is a year; a long one that it can is kept whole.
    pass(std::chrono::days(66));
    EXPECT_EQ(cache.get("empty"), std::nullopt);
    EXPECT_EQ(cache.get("decade"), "");
}

TEST_P(AnyCache, AWriteWithNoLifetimeLeftTakesTheKeyAway) {
    for (const auto* key : {"written", "rewritten", "tried"}) cache.set_ex(key, "old", 1h);
    cache.set_ex("written", "new", 0s);
    // True tells that the key was there to rewrite, even though the write removes it. The same
    // call at the end returns false because the key is then gone.
    EXPECT_TRUE(cache.set_xx_ex("rewritten", 1, 0s));
    EXPECT_TRUE(cache.try_set("tried", "new", 0s));
    // The claim succeeds but leaves nothing behind, so it blocks no later one.
    EXPECT_TRUE(cache.set_nx_ex("throttle", 0s));
    for (const auto* key : {"written", "rewritten", "tried", "throttle"}) EXPECT_FALSE(cache.exists(key)) << key;
    EXPECT_FALSE(cache.set_xx_ex("rewritten", 1, 0s));
}

TEST_P(AnyCache, RewritesAndRenewsOnlyWhatIsLive) {
    for (const auto* key : {"kept", "rewritten", "renewed"}) cache.set_json(key, 1, 2h);
    // Each key has 1h left here. Keeping the lifetime leaves that hour, while the other two calls
    // start a new 2h, so an hour later only "kept" is gone.
    pass(1h);
    EXPECT_TRUE(cache.set_xx_keep_ttl("kept", 2));
    EXPECT_TRUE(cache.set_xx_ex("rewritten", 3, 2h));
    cache.expire("renewed", 2h);
    EXPECT_EQ(cache.get("kept"), "2");

    pass(1h);
    // Must not revive a dead key; the checks on the next line would see it.
    cache.expire("kept", 1h);
    EXPECT_FALSE(cache.set_xx_keep_ttl("kept", 4) || cache.set_xx_ex("kept", 4, 1h) || cache.exists("kept"));
    EXPECT_EQ(cache.get("rewritten"), "3");
    EXPECT_EQ(cache.get("renewed"), "1");
}

TEST_P(AnyCache, AWindowOpensWithItsFirstHit) {
    EXPECT_EQ(cache.incr_with_ttl("hits", 2h), 1U);
    EXPECT_TRUE(cache.set_nx_ex("throttle", 2h));
    EXPECT_EQ(cache.incr_by("total", 10), 10);
    pass(1h);
    // The 2h passed here are ignored, because the window already runs from the first hit. Had this
    // hit renewed it, the count after the next hour would be 3 and not 1.
    EXPECT_EQ(cache.incr_with_ttl("hits", 2h), 2U);
    EXPECT_FALSE(cache.set_nx_ex("throttle", 2h));
    pass(1h);
    EXPECT_EQ(cache.incr_with_ttl("hits", 2h), 1U);
    EXPECT_TRUE(cache.set_nx_ex("throttle", 2h));
    // A plain counter has no deadline, so the 10 is still there after two hours: 10 - 15 = -5.
    EXPECT_EQ(cache.incr_by("total", -15), -5);
}

TEST_P(AnyCache, ConcurrentHitsAreAllCounted) {
    // The calls also race to create the key, so a first hit that overwrote another would show as a
    // total below 400.
    parallel_for(400, 8, [&](std::size_t) { cache.incr_with_ttl("hits", 1h); });
    EXPECT_EQ(cache.get("hits"), "400");
}

TEST_P(AnyCache, CollectionsHoldTheirMembersAndGoWithTheLast) {
    cache.sadd("set", "a");
    cache.sadd_with_ttl("set", {"a", "b"}, 1h);
    EXPECT_THAT(cache.smembers("set"), UnorderedElementsAre("a", "b"));
    cache.srem("set", "a");
    EXPECT_TRUE(cache.sismember("set", "b") && !cache.sismember("set", "a"));
    cache.srem("set", "b");

    // The second score for a replaces its -1 by 5 and adds no second entry. Equal scores come in
    // descending byte order: é starts with 0xC3 and so precedes bb, which precedes b.
    for (auto [member, score] : {std::pair{"a", -1}, {"b", 3}, {"é", 3}, {"bb", 3}, {"d", -2}, {"a", 5}}) {
        cache.zadd("ranking", member, score);
    }
    EXPECT_THAT(cache.zrevrange("ranking"), ElementsAre("a", "é", "bb", "b", "d"));
    for (const auto& member : cache.zrevrange("ranking")) cache.zrem("ranking", member);

    cache.hset("hash", "name", "old");
    cache.hset("hash", "name", "new");
    // A field that does not exist counts from 0, so 2 and then -3 leave -1.
    cache.hincrby("hash", "count", 2, 1h);
    cache.hincrby("hash", "count", -3, 1h);
    EXPECT_THAT(cache.hgetall("hash"), UnorderedElementsAre(Pair("name", "new"), Pair("count", "-1")));
    cache.hdel("hash", "name");
    EXPECT_EQ(cache.hlen("hash"), 1U);
    cache.hdel("hash", "count");

    // Each collection was emptied member by member, and an empty one must not remain as a key.
    EXPECT_FALSE(cache.exists("set") || cache.exists("ranking") || cache.exists("hash"));
}

TEST_P(AnyCache, OnlyAWriteWithALifetimeRenewsACollection) {
    cache.sadd_with_ttl("set", {"old"}, 2h);
    cache.hset_with_ttl("hash", "old", "1", 2h);
    cache.hincrby("votes", "old", 1, 2h);
    cache.zadd("ranking", "old", 1);
    cache.expire("ranking", 2h);
    pass(1h);
    cache.sadd("set", "later");
    // With no members to add this is no write, so the 2h are not applied and the set still ends on
    // time.
    cache.sadd_with_ttl("set", {}, 2h);
    cache.hset("hash", "later", "1");
    // Renews the whole hash, not just the new field, so both fields are alive an hour later.
    cache.hincrby("votes", "later", 1, 2h);

    pass(1h);
    EXPECT_FALSE(cache.exists("set") || cache.exists("hash") || cache.exists("ranking"));
    EXPECT_EQ(cache.hlen("votes"), 2U);
    // The expired set leaves no deadline behind: the new one has none and outlasts the 24h.
    cache.sadd("set", "new");
    pass(24h);
    EXPECT_THAT(cache.smembers("set"), ElementsAre("new"));
    EXPECT_TRUE(cache.del("set") && !cache.exists("set"));
}

TEST_P(AnyCache, ALockThatOutlivedItsLifetimeLeavesItsSuccessorAlone) {
    auto late = cache.try_hold("lock", 1h);
    ASSERT_TRUE(late);
    EXPECT_FALSE(cache.try_hold("lock", 1h));
    EXPECT_FALSE(cache.wait_to_hold("lock", 1h, 20ms));
    // Moves the end from 1h to 2h, which is why the lock is still taken after the first hour and
    // free after the second.
    EXPECT_TRUE(late->renew(2h));
    pass(1h);
    EXPECT_FALSE(cache.try_hold("lock", 1h));

    pass(1h);
    auto successor = cache.try_hold("lock", 1h, "42");
    EXPECT_FALSE(late->renew(2h));
    // Letting go of the expired hold must not delete the key, which now belongs to the successor.
    late.reset();
    EXPECT_EQ(cache.get("lock"), "42");

    // Ownership passes to moved. The emptied successor must not release the lock, and only the
    // reset below does.
    auto moved = std::exchange(successor, std::nullopt);
    EXPECT_TRUE(cache.exists("lock"));
    moved.reset();
    EXPECT_TRUE(cache.wait_to_hold("lock"));
}

TEST_P(AnyCache, AnUnreadableValueIsLoggedWithoutSecrets) {
    const CapturedLog log;
    for (const std::string prefix : {"session:", "handoff:", "bridgerevive:", "ical_token:", "ical:dead:", "pair:",
                                     "sync:", "syncgrades:", "syncmeta:"}) {
        // The stored JSON is a string, so reading it as a list of numbers fails. For these
        // prefixes the log may name the prefix but not the rest of the key.
        cache.set_json(prefix + "secret-key", "secret-value", 1h);
        EXPECT_FALSE(cache.get_json<Numbers>(prefix + "secret-key"));
        EXPECT_THAT(log.text(), HasSubstr(prefix));
    }
    cache.set_ex("grades:42", "secret-value", 1h);
    // An unreadable value is a miss, a null pointer inside a successful answer, and not a failure
    // of the cache. The key itself stays.
    EXPECT_EQ(cache.try_get_json<std::string>("grades:42").value(), nullptr);
    EXPECT_TRUE(cache.exists("grades:42"));
    EXPECT_THAT(log.text(),
                AllOf(HasSubstr("could not be read back"), HasSubstr("grades:42"), Not(HasSubstr("secret"))));
}

struct MemoryCache : testing::Test, TestApp {
    const Cache& cache = app.cache;
};

TEST_F(MemoryCache, DecodesAValueOnceUntilItChanges) {
    cache.set_json("numbers", Numbers{1}, 1h);
    const auto first = cache.get_json<Numbers>("numbers");
    // Compares pointers, not contents: the second read must return the very object decoded by the
    // first.
    EXPECT_EQ(cache.get_json<Numbers>("numbers"), first);
    // Another type cannot reuse the decoded object, so the stored text is decoded again for it.
    EXPECT_THAT(cache.get_json<std::vector<double>>("numbers"), Pointee(ElementsAre(1.0)));

    cache.set_xx_keep_ttl("numbers", Numbers{2});
    EXPECT_THAT(cache.get_json<Numbers>("numbers"), Pointee(ElementsAre(2)));
    // A reader that still holds the old object keeps seeing the old value after the write.
    EXPECT_THAT(*first, ElementsAre(1));
}

TEST_F(MemoryCache, CountersSaturateAndRestartFromWhatIsNoNumber) {
    using Limits = std::numeric_limits<std::int64_t>;
    // "+5" reads as 5. "5.0" and a number one above the greatest int64 do not parse and count as
    // 0, giving 0 + 1 = 1. The last two sums would overflow and stop at the limit.
    const std::tuple<std::string, std::int64_t, std::int64_t> cases[] = {{"+5", 1, 6},
                                                                         {"5.0", 1, 1},
                                                                         {"9223372036854775808", 1, 1},
                                                                         {"2", Limits::max(), Limits::max()},
                                                                         {"-2", Limits::min(), Limits::min()}};
    for (const auto& [stored, amount, sum] : cases) {
        cache.set_ex("counter", stored, 1h);
        EXPECT_EQ(cache.incr_by("counter", amount), sum) << stored;
    }
    // The counter was left at the lowest int64, so it is still negative after one hit, and the
    // unsigned result reports that as 0.
    EXPECT_EQ(cache.incr_with_ttl("counter", 1h), 0U);
}

TEST_F(MemoryCache, FreesExpiredValuesThatNobodyAsksForAgain) {
    // The returned weak pointer keeps nothing alive. Once the temporary from get_json is gone only
    // the cache owns the value, so expired() means that the cache has freed it.
    const auto watch = [&](std::string_view key) {
        cache.set_json(key, Numbers{1}, 1s);
        return std::weak_ptr(cache.get_json<Numbers>(key));
    };
    cache.set_ex("lasting", "1", 24h);

    const auto in_a_burst = watch("first");
    clock.advance(1s);
    // None of these writes touches "first", yet somewhere among them its expired value must be
    // freed.
    for (int key = 0; key < 2000; ++key) cache.set_ex(std::to_string(key), "1", 1s);
    EXPECT_TRUE(in_a_burst.expired());

    const auto in_a_lull = watch("second");
    clock.advance(1h);
    // After a long pause a single write has to be enough, since no burst follows.
    cache.set_ex("other", "1", 1s);
    EXPECT_TRUE(in_a_lull.expired());
    EXPECT_TRUE(cache.exists("lasting"));
}

struct RedisCache : testing::Test {
    RedisServer redis;
    const TestApp test{redis.backing(test_options())};
    const Cache& cache = test.app.cache;
};

TEST_F(RedisCache, DrainsAListHeadFirst) {
    ASSERT_TRUE(redis.call({"RPUSH", "outbox", "a", "b", "c"}));
    // A list is of the wrong type for get, which reads as a miss.
    EXPECT_EQ(cache.get("outbox"), std::nullopt);
    EXPECT_THAT(cache.drain_list("outbox"), ElementsAre("a", "b", "c"));
    EXPECT_FALSE(cache.exists("outbox"));

    cache.set_ex("text", "1", 1h);
    EXPECT_THAT(cache.drain_list("text"), IsEmpty());
    // After two commands on a key of the wrong type, the next call must still get its own reply.
    EXPECT_EQ(cache.incr_by("counter", 7), 7);
}

TEST_F(RedisCache, ReadsAsMissesWhileStoppedAndIsUsedAgainOnceBack) {
    cache.set_json("session:secret", 1, 1h);
    redis.stop();

    EXPECT_FALSE(cache.get_json<int>("session:secret") || cache.exists("session:secret"));
    // The wait of an hour must be given up when the server is down, or the test would hang here.
    EXPECT_FALSE(cache.set_nx_ex("throttle", 1h) || cache.wait_to_hold("lock", 1h, 1h));
    // Zero stands for failure, since a first hit on a new key counts 1.
    EXPECT_EQ(cache.incr_with_ttl("hits", 1h), 0U);
    EXPECT_THAT(cache.hgetall("hash"), IsEmpty());
    // Here an outage is an error and not an empty answer, so a caller can tell it from a missing
    // key.
    EXPECT_FALSE(cache.try_get("key") || cache.try_get_json<int>("key") || cache.try_set("key", "1", 1h) ||
                 cache.try_del("key") || cache.try_incr_with_ttl("hits", 1h));
    EXPECT_FALSE(cache.set_xx_keep_ttl("session:secret", 2));

    redis.start();
    EXPECT_EQ(cache.incr_with_ttl("hits", 1h), 1U);

    // A restart that no call ran into must not cost one either, though it closed the connection and lost the script.
    redis.stop();
    redis.start();
    // The restarted server has lost the earlier hit, so 1 is a fresh count; 0 would mean that the
    // call had failed on the closed connection.
    EXPECT_EQ(cache.incr_with_ttl("hits", 1h), 1U);
}

TEST_F(RedisCache, LogsAnOutageInAFewLinesWithoutSecrets) {
    const auto lines_with = [](const CapturedLog& log, std::string_view piece) {
        return std::ranges::count_if(text::split(log.text(), "\n"),
                                     [piece](std::string_view line) { return line.contains(piece); });
    };
    const CapturedLog log;
    redis.stop();
    // The first failure is logged and the other 49 are only counted; the next logged line, ten
    // seconds later, reports them.
    for (int call = 0; call < 50; ++call) EXPECT_FALSE(cache.set_xx_keep_ttl("session:secret", call));
    EXPECT_EQ(lines_with(log, "Redis failed"), 1);
    EXPECT_THAT(log.text(), AllOf(HasSubstr("command=\"SET\" key=\"session:\""), Not(HasSubstr("secret"))));

    test.clock.advance(10s);
    EXPECT_FALSE(cache.exists("key"));
    EXPECT_EQ(lines_with(log, "Redis failed"), 2);
    EXPECT_THAT(log.text(), HasSubstr("failures_unlogged=49"));

    redis.start();
    // Two calls succeed, but the recovery is logged once.
    EXPECT_FALSE(cache.exists("key"));
    EXPECT_FALSE(cache.exists("key"));
    EXPECT_EQ(lines_with(log, "Redis answers again"), 1);
}

TEST_F(RedisCache, TakesItsLoginAndDatabaseFromTheAddress) {
    const auto on_redis = [](const std::string& url) {
        auto options = test_options({{"REDIS_URL", url}});
        options.backend = Backend::redis;
        return options;
    };
    ASSERT_TRUE(redis.call({"ACL", "SETUSER", "kova", "on", ">p@ss", "~*", "+@all"}));
    // The scheme is cut off so that a login can be put in front of the host.
    const auto host = redis.url().substr(std::string_view("redis://").size());
    EXPECT_FALSE(TestApp(on_redis("redis://kova:wrong@" + host)).app.cache.try_set("key", "1", 1h));

    // %40 is decoded to @, which gives the password p@ss, and the path selects database 2. The
    // fixture's cache uses another database and so does not see the key.
    const TestApp other(on_redis("redis://kova:p%40ss@" + host + "/2"));
    EXPECT_TRUE(other.app.cache.try_set("key", "1", 1h));
    EXPECT_FALSE(cache.exists("key"));

    // An address that is empty, asks for TLS, or has a port or database that is no number is
    // refused when the app is built, not at the first call.
    for (const auto* url : {"", "rediss://host", "redis://host:port", "redis://host/first"}) {
        EXPECT_THROW(TestApp{on_redis(url)}, std::invalid_argument) << url;
    }
}

}  // namespace
}  // namespace kova
