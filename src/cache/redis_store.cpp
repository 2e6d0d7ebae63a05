/*
 * Carries out store operations as Redis commands and turns the replies into the results that
 * callers expect. Commands go through one client, and the final reply of each operation passes
 * through `noted`, which feeds the failure log. Operations whose return type has room for it
 * report a failure to the caller; others fall back to zero, false or an empty collection and leave
 * it to the log. Lua scripts and a transaction cover steps that have to be atomic on the server,
 * and lifetimes are cut to what Redis can count.
 */
#include "cache/redis_store.hpp"

#include <atomic>
#include <limits>
#include <mutex>

#include "cache/key_classes.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace kova {
namespace {

constexpr log::Target logger{"kova::cache"};

// While Redis is away every request fails in the same way; one line now and then tells as much.
constexpr auto failure_log_interval = 10s;

// Redis counts deadlines in milliseconds since 1970, in a signed 64-bit integer.
constexpr std::chrono::seconds redis_clock_end(std::numeric_limits<std::int64_t>::max() / 1000);

/// Logs the first failure of a run of them, then at most one in `failure_log_interval` with the number left unsaid,
/// and the first answer after them. Any thread may call.
class FailureLog {
public:
    explicit FailureLog(const Clock& clock) : clock_(clock) {}

    void failed(std::string_view command, std::string_view key, std::string_view error) {
        const std::lock_guard lock(mutex_);
        const auto now = clock_.steady_now();
        failing_ = true;
        // Failures at 0, 3, 7 and 12 seconds, with an interval of 10, log the first, count the
        // next two, and log the last with 2 unsaid.
        if (logged_once_ && now < next_line_) {
            ++unlogged_;
            return;
        }
        logger.error("cache: Redis failed", {{"command", command},
                                             {"key", loggable_key(key)},
                                             {"error", error},
                                             {"failures_unlogged", std::exchange(unlogged_, 0)}});
        logged_once_ = true;
        next_line_ = now + failure_log_interval;
    }

    void answered() {
        // Runs after each good reply, so the usual case is one atomic read without the mutex.
        if (!failing_.load(std::memory_order_relaxed)) return;
        const std::lock_guard lock(mutex_);
        // Another thread may have logged the recovery while this one waited for the mutex.
        if (!failing_) return;
        failing_ = false;
        logger.warn("cache: Redis answers again", {{"failures_unlogged", std::exchange(unlogged_, 0)}});
        // Makes the next failure logged at once, even within the interval after the last line.
        logged_once_ = false;
    }

private:
    const Clock& clock_;
    std::mutex mutex_;
    std::atomic<bool> failing_ = false;
    bool logged_once_ = false;
    std::uint64_t unlogged_ = 0;
    SteadyTime next_line_;
};

/// A Lua script on one key, and the SHA-1 digest that the server knows it by.
struct Script {
    std::string_view source;
    // Has to be the digest of exactly `source`, spaces included: after a change to the script
    // alone, loading it would register another digest and EVALSHA would still not find this one.
    std::string_view digest;
};

// The deadline is set only when the count becomes 1, so later counts do not extend the window.
// Inside a script, no other client's command can come between INCR and EXPIRE.
constexpr Script count_in_window{R"(local v = redis.call('INCR', KEYS[1])
if v == 1 then
    redis.call('EXPIRE', KEYS[1], ARGV[1])
end
return v)",
                                 "12bf17a04226ff5ca1f3ed0232a89fd7107c6b45"};

// The comparison and EXPIRE run as one step, or another client could take the key over in between
// and have its deadline moved.
constexpr Script expire_own_value{R"(if redis.call('GET', KEYS[1]) == ARGV[1] then
    return redis.call('EXPIRE', KEYS[1], ARGV[2])
end
return 0)",
                                  "1850b359f2404e2d71ccbbc3f748e93c911922ca"};

std::unexpected<StoreFailure> failure_of(const redis::Result& reply) {
    return std::unexpected(StoreFailure{reply.error()});
}

// A failure reads as 0, so callers such as `exists` and `sismember` then answer false, the same as
// for a missing key.
std::int64_t integer_of(const redis::Result& reply) {
    return reply ? reply->integer : 0;
}

/// Empty unless every element is a text.
std::vector<std::string> texts_of(redis::Result reply) {
    if (!reply) return {};
    std::vector<std::string> texts;
    for (auto& element : reply->elements) {
        if (!element.text || !text::is_valid_utf8(*element.text)) return {};
        texts.push_back(std::move(*element.text));
    }
    return texts;
}

class RedisStore final : public Store {
public:
    RedisStore(redis::Address address, const Clock& clock)
        : client_(std::move(address)), clock_(clock), failures_(clock) {}

    StoreResult<Text> get(std::string_view key) override {
        auto reply = call({"GET", key});
        if (!reply) return failure_of(reply);
        // A missing key and a value that is not valid UTF-8 both read as null, which is a success,
        // unlike the failure above.
        if (!reply->text || !text::is_valid_utf8(*reply->text)) return nullptr;
        return std::make_shared<const StoredText>(std::move(*reply->text));
    }

    StoreResult<bool> set(std::string_view key, Text text, std::optional<Lifetime> lifetime, When when) override {
        const auto seconds = lifetime ? digits(*lifetime) : "";
        // A plain SET would drop the key's deadline; KEEPTTL leaves it when no lifetime is given.
        auto command = lifetime ? redis::Command{"SET", key, text->text(), "EX", seconds}
                                : redis::Command{"SET", key, text->text(), "KEEPTTL"};
        // Redis refuses EX 0, and the old value would stay. A deadline long past stores nothing and takes the old value
        // away, as in memory.
        if (seconds == "0") command = {"SET", key, text->text(), "EXAT", "1"};
        if (when != When::always) command.emplace_back(when == When::absent ? "NX" : "XX");
        const auto reply = call(command);
        if (!reply) return failure_of(reply);
        // SET answers nil when NX or XX held it back, which is not a failure.
        return reply->text.has_value();
    }

    StoreResult<bool> del(std::string_view key) override {
        const auto reply = call({"DEL", key});
        if (!reply) return failure_of(reply);
        return reply->integer > 0;
    }

    bool exists(std::string_view key) override { return integer_of(call({"EXISTS", key})) > 0; }

    void expire(std::string_view key, Lifetime lifetime) override { call({"EXPIRE", key, digits(lifetime)}); }

    bool expire_if_equal(std::string_view key, std::string_view text, Lifetime lifetime) override {
        return integer_of(run(expire_own_value, key, {text, digits(lifetime)})) > 0;
    }

    StoreResult<std::int64_t> incr_with_ttl(std::string_view key, Lifetime window) override {
        const auto reply = run(count_in_window, key, {digits(window)});
        if (!reply) return failure_of(reply);
        return reply->integer;
    }

    std::int64_t incr_by(std::string_view key, std::int64_t amount) override {
        return integer_of(call({"INCRBY", key, std::to_string(amount)}));
    }

    void sadd(std::string_view key, std::span<const std::string> members, std::optional<Lifetime> lifetime) override {
        redis::Command command{"SADD", key};
        command.insert(command.end(), members.begin(), members.end());
        call(command);
        // Has to follow SADD, as EXPIRE does nothing for a key that does not exist yet.
        if (lifetime) expire(key, *lifetime);
    }

    void srem(std::string_view key, std::string_view member) override { call({"SREM", key, member}); }

    bool sismember(std::string_view key, std::string_view member) override {
        return integer_of(call({"SISMEMBER", key, member})) > 0;
    }

    std::vector<std::string> smembers(std::string_view key) override { return texts_of(call({"SMEMBERS", key})); }

    void zadd(std::string_view key, std::string_view member, std::int64_t score) override {
        call({"ZADD", key, std::to_string(score), member});
    }

    void zrem(std::string_view key, std::string_view member) override { call({"ZREM", key, member}); }

    std::vector<std::string> zrevrange(std::string_view key) override {
        return texts_of(call({"ZREVRANGE", key, "0", "-1"}));
    }

    void hset(std::string_view key, std::string_view field, std::string_view value,
              std::optional<Lifetime> lifetime) override {
        call({"HSET", key, field, value});
        if (lifetime) expire(key, *lifetime);
    }

    void hincrby(std::string_view key, std::string_view field, std::int64_t amount, Lifetime lifetime) override {
        call({"HINCRBY", key, field, std::to_string(amount)});
        expire(key, lifetime);
    }

    void hdel(std::string_view key, std::string_view field) override { call({"HDEL", key, field}); }

    std::uint64_t hlen(std::string_view key) override {
        return static_cast<std::uint64_t>(integer_of(call({"HLEN", key})));
    }

    HashFields hgetall(std::string_view key) override {
        auto texts = texts_of(call({"HGETALL", key}));
        HashFields fields;
        // HGETALL gives fields and values in turn: a, 1, b, 2 becomes (a, 1) and (b, 2). With the
        // bound written as `index + 1`, an empty list causes no unsigned wrap below zero.
        for (std::size_t index = 0; index + 1 < texts.size(); index += 2) {
            fields.emplace_back(std::move(texts[index]), std::move(texts[index + 1]));
        }
        return fields;
    }

    std::vector<std::string> drain_list(std::string_view key) override {
        // In one transaction, so that an element pushed between the read and the removal is not
        // deleted unread.
        auto reply = noted(client_.transaction({{"LRANGE", key, "0", "-1"}, {"DEL", key}}), "MULTI", key);
        if (!reply || reply->elements.empty()) return {};
        // The first element is the answer to LRANGE; the second is only DEL's count.
        return texts_of(std::move(reply->elements.front()));
    }

private:
    [[nodiscard]] std::string digits(Lifetime lifetime) const {
        // Redis adds the lifetime to its own clock, so only the time left until its last deadline
        // may be asked for, with a second to spare. At Unix time 1,000,000,000 that is
        // 9,223,371,036,854,774 seconds.
        const auto room = redis_clock_end - std::chrono::seconds(clock_.unix_seconds()) - 1s;
        return std::to_string(bounded(lifetime, room).count());
    }

    /// Every command has its key second.
    redis::Result call(const redis::Command& command) { return noted(client_.call(command), command[0], command[1]); }

    redis::Result noted(redis::Result reply, std::string_view command, std::string_view key) {
        if (reply) {
            failures_.answered();
        } else {
            failures_.failed(command, key, reply.error());
        }
        return reply;
    }

    redis::Result run(const Script& script, std::string_view key, std::initializer_list<std::string_view> arguments) {
        redis::Command command{"EVALSHA", script.digest, "1", key};
        command.insert(command.end(), arguments);
        // Goes to the client directly, because `call` would log a script not yet loaded as a
        // failure. Only the final reply is noted below.
        auto reply = client_.call(command);
        // Once per server start the script has to be loaded first, which is no failure.
        if (!reply && reply.error().starts_with("NOSCRIPT")) {
            const auto loaded = client_.call({"SCRIPT", "LOAD", script.source});
            // One retry at most; when loading fails, its error becomes the result.
            reply = loaded ? client_.call(command) : loaded;
        }
        return noted(std::move(reply), "EVALSHA", key);
    }

    redis::Client client_;
    const Clock& clock_;
    FailureLog failures_;
};

}  // namespace

std::unique_ptr<Store> make_redis_store(redis::Address address, const Clock& clock) {
    return std::make_unique<RedisStore>(std::move(address), clock);
}

}  // namespace kova
