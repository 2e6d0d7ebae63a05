#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "cache/store.hpp"
#include "platform/json/json.hpp"

namespace kova {

class Cache;
class RemoteCache;

/// A key held in the cache. Going out of scope frees it, unless it has expired and somebody else holds it by then.
/// It may move to a task.
class CacheLock {
public:
    CacheLock(CacheLock&& other) noexcept;
    CacheLock& operator=(CacheLock&& other) noexcept;
    ~CacheLock();

    /// Holds the key for `lifetime` from now on. False, with nothing changed, when the lock has been lost meanwhile.
    bool renew(std::chrono::seconds lifetime) const;

private:
    friend class Cache;

    CacheLock(const Cache& cache, std::string key, std::string value);

    const Cache* cache_;
    std::string key_;
    std::string value_;
};

/// Values, counters, locks and small collections, in memory or on Redis, under the keys of keys.hpp. Only the typed
/// values of shared keys also travel to the shared cache service. A failed store reads as a miss, false or 0 and loses
/// writes, except through the `try_` family; the store logs its failures. Any thread may call.
class Cache {
public:
    using Lifetime = std::chrono::seconds;

    /// `remote` may be null.
    Cache(std::unique_ptr<Store> store, std::unique_ptr<const RemoteCache> remote);
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Typed values

    /// Null when absent, or when the stored text is no `T`, which is logged. In memory a value is decoded once and then
    /// shared by its readers, so copy what you change.
    template <class T>
    [[nodiscard]] std::shared_ptr<const T> get_json(std::string_view key) const {
        return std::static_pointer_cast<const T>(get_decoded(key, decoder_of<T>()));
    }
    template <class T>
    void set_json(std::string_view key, const T& value, Lifetime lifetime) const {
        set_encoded(key, json::write(value), lifetime);
    }
    /// Rewrites a live value and keeps its deadline. False when nothing was written.
    template <class T>
    bool set_xx_keep_ttl(std::string_view key, const T& value) const {
        return rewrite(key, json::write(value), std::nullopt);
    }
    /// Rewrites a live value and gives it a new lifetime. False when nothing was written.
    template <class T>
    bool set_xx_ex(std::string_view key, const T& value, Lifetime lifetime) const {
        return rewrite(key, json::write(value), lifetime);
    }

    // Texts and counters

    [[nodiscard]] std::optional<std::string> get(std::string_view key) const;
    void set_ex(std::string_view key, std::string text, Lifetime lifetime) const;
    /// Stores "1" unless the key is taken: a throttle, which only expires.
    bool set_nx_ex(std::string_view key, Lifetime lifetime) const;
    /// Counts a hit in a window that opens with the first one.
    std::uint64_t incr_with_ttl(std::string_view key, Lifetime window) const;
    /// Gives no lifetime and changes none.
    std::int64_t incr_by(std::string_view key, std::int64_t amount) const;

    // Keys of any kind

    [[nodiscard]] bool exists(std::string_view key) const;
    void expire(std::string_view key, Lifetime lifetime) const;
    /// True for the one caller that removed something, which is how a token is spent only once.
    bool del(std::string_view key) const;

    // For data that a user cannot get back, and for answers that must not take a failed store for an absent key. These
    // stay local.

    [[nodiscard]] StoreResult<std::optional<std::string>> try_get(std::string_view key) const;
    /// Null, as from `get_json`, for a key that is absent or holds no `T`.
    template <class T>
    [[nodiscard]] StoreResult<std::shared_ptr<const T>> try_get_json(std::string_view key) const {
        const auto stored = store_->get(key);
        if (!stored) return std::unexpected(stored.error());
        return std::static_pointer_cast<const T>(*stored ? decode(key, **stored, decoder_of<T>()) : nullptr);
    }
    [[nodiscard]] StoreResult<void> try_set(std::string_view key, std::string text, Lifetime lifetime) const;
    /// For a limit that must hold even when the store fails.
    [[nodiscard]] StoreResult<std::uint64_t> try_incr_with_ttl(std::string_view key, Lifetime window) const;
    [[nodiscard]] StoreResult<void> try_del(std::string_view key) const;

    // Locks

    /// Holds `key` until destroyed or until `lifetime` ends, whichever comes first. Empty when somebody else holds it.
    [[nodiscard]] std::optional<CacheLock> try_hold(std::string key, Lifetime lifetime) const;
    /// The same with a value that others can `get`. Two holders that choose one value can free each other's lock.
    [[nodiscard]] std::optional<CacheLock> try_hold(std::string key, Lifetime lifetime, std::string value) const;
    /// Takes its turn at a short read-modify-write. Empty when `patience` runs out, and at once when the store fails.
    [[nodiscard]] std::optional<CacheLock> wait_to_hold(std::string key, Lifetime lifetime = Lifetime(10),
                                                        std::chrono::milliseconds patience = Lifetime(5)) const;
    /// Whether this instance should load a shared value itself. Always true without the shared service; with it, true
    /// for one instance until `lifetime` ends.
    [[nodiscard]] bool acquire_flight(std::string_view lock_key, Lifetime lifetime) const;

    // Sets. Here and below, a lifetime renews that of the whole collection; without one it stays as it is.

    void sadd(std::string_view key, std::string member) const;
    /// Does nothing without members.
    void sadd_with_ttl(std::string_view key, const std::vector<std::string>& members, Lifetime lifetime) const;
    void srem(std::string_view key, std::string_view member) const;
    [[nodiscard]] bool sismember(std::string_view key, std::string_view member) const;
    [[nodiscard]] std::vector<std::string> smembers(std::string_view key) const;

    // Sorted sets

    void zadd(std::string_view key, std::string_view member, std::int64_t score) const;
    void zrem(std::string_view key, std::string_view member) const;
    /// Highest score first; among equals, greatest bytes first.
    [[nodiscard]] std::vector<std::string> zrevrange(std::string_view key) const;

    // Hashes

    void hset(std::string_view key, std::string_view field, std::string_view value) const;
    void hset_with_ttl(std::string_view key, std::string_view field, std::string_view value, Lifetime lifetime) const;
    void hincrby(std::string_view key, std::string_view field, std::int64_t amount, Lifetime lifetime) const;
    void hdel(std::string_view key, std::string_view field) const;
    [[nodiscard]] std::uint64_t hlen(std::string_view key) const;
    /// In no particular order.
    [[nodiscard]] HashFields hgetall(std::string_view key) const;

    /// Takes every item, head first, of a list that another program fills. Always empty in memory.
    [[nodiscard]] std::vector<std::string> drain_list(std::string_view key) const;

private:
    friend class CacheLock;

    template <class T>
    [[nodiscard]] static Decoder decoder_of() {
        return {&typeid(T), [](std::string_view text) -> Decoded {
                    auto value = json::read<T>(text);
                    if (!value) return std::unexpected(std::move(value.error()));
                    return std::make_shared<const T>(std::move(*value));
                }};
    }

    [[nodiscard]] static std::shared_ptr<const void> decode(std::string_view key, const StoredText& stored,
                                                            const Decoder& decoder);
    [[nodiscard]] std::shared_ptr<const void> get_decoded(std::string_view key, const Decoder& decoder) const;
    [[nodiscard]] std::shared_ptr<const void> fill_from_remote(std::string_view key, const Decoder& decoder) const;
    void set_encoded(std::string_view key, std::string text, Lifetime lifetime) const;
    bool rewrite(std::string_view key, std::string text, std::optional<Lifetime> lifetime) const;
    [[nodiscard]] bool is_shared(std::string_view key) const;
    void release(std::string_view key, std::string_view value) const;

    std::unique_ptr<Store> store_;
    std::unique_ptr<const RemoteCache> remote_;
    mutable std::mutex release_mutex_;
    mutable std::condition_variable lock_released_;
};

}  // namespace kova
