#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/json/error.hpp"

namespace kova {

/// Why the store could not answer. Safe to log.
struct StoreFailure {
    std::string message;
};

template <class T>
using StoreResult = std::expected<T, StoreFailure>;

using HashFields = std::vector<std::pair<std::string, std::string>>;

using Decoded = std::expected<std::shared_ptr<const void>, json::Error>;

/// How to turn a text into one type, for code that does not know the type.
struct Decoder {
    const std::type_info* type;
    Decoded (*decode)(std::string_view text);
};

/// A stored text, which never changes, and the value that it was last decoded into. Any thread may call.
class StoredText {
public:
    explicit StoredText(std::string text) : text_(std::move(text)) {}

    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] Decoded decoded(const Decoder& decoder) const;

private:
    std::string text_;
    mutable std::mutex mutex_;
    mutable const std::type_info* value_type_ = nullptr;
    mutable std::shared_ptr<const void> value_;
};

/// What `Cache` needs of a backend; the operations are documented there. Those without a `StoreResult` give their empty
/// result on a failure. An absent lifetime leaves the deadline as it is. Any thread may call.
class Store {
public:
    using Lifetime = std::chrono::seconds;
    using Text = std::shared_ptr<const StoredText>;

    enum class When : std::uint8_t { always, absent, present };

    /// What a lifetime becomes when its deadline would lie beyond what the backend's clock can count.
    static constexpr Lifetime lifetime_past_the_clock = std::chrono::days(365);

    virtual ~Store() = default;

    /// Null when absent.
    virtual StoreResult<Text> get(std::string_view key) = 0;
    /// False when the condition did not hold.
    virtual StoreResult<bool> set(std::string_view key, Text text, std::optional<Lifetime> lifetime, When when) = 0;
    virtual StoreResult<bool> del(std::string_view key) = 0;
    virtual bool exists(std::string_view key) = 0;
    virtual void expire(std::string_view key, Lifetime lifetime) = 0;
    /// True when the key held `text`. A lifetime of zero ends it.
    virtual bool expire_if_equal(std::string_view key, std::string_view text, Lifetime lifetime) = 0;
    virtual StoreResult<std::int64_t> incr_with_ttl(std::string_view key, Lifetime window) = 0;
    virtual std::int64_t incr_by(std::string_view key, std::int64_t amount) = 0;

    virtual void sadd(std::string_view key, std::span<const std::string> members, std::optional<Lifetime> lifetime) = 0;
    virtual void srem(std::string_view key, std::string_view member) = 0;
    virtual bool sismember(std::string_view key, std::string_view member) = 0;
    virtual std::vector<std::string> smembers(std::string_view key) = 0;

    virtual void zadd(std::string_view key, std::string_view member, std::int64_t score) = 0;
    virtual void zrem(std::string_view key, std::string_view member) = 0;
    virtual std::vector<std::string> zrevrange(std::string_view key) = 0;

    virtual void hset(std::string_view key, std::string_view field, std::string_view value,
                      std::optional<Lifetime> lifetime) = 0;
    virtual void hincrby(std::string_view key, std::string_view field, std::int64_t amount, Lifetime lifetime) = 0;
    virtual void hdel(std::string_view key, std::string_view field) = 0;
    virtual std::uint64_t hlen(std::string_view key) = 0;
    virtual HashFields hgetall(std::string_view key) = 0;

    virtual std::vector<std::string> drain_list(std::string_view key) = 0;

protected:
    /// `lifetime`, or zero when it is negative, or `lifetime_past_the_clock` when it is longer than `room`, the time
    /// that the clock has left to count.
    [[nodiscard]] static Lifetime bounded(Lifetime lifetime, Lifetime room);
};

}  // namespace kova
