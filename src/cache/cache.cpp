#include "cache/cache.hpp"

#include <algorithm>

#include "cache/key_classes.hpp"
#include "cache/remote_cache.hpp"
#include "platform/crypto.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"

namespace kova {
namespace {

using When = Store::When;

constexpr log::Target logger{"kova::cache"};

// The service does not tell how long its value has left.
constexpr auto remote_fill_lifetime = 900s;
// A lock freed in this process wakes its waiters; this is for those held by another.
constexpr auto lock_poll_interval = 10ms;

Store::Text stored(std::string text) {
    return std::make_shared<const StoredText>(std::move(text));
}

template <class T>
StoreResult<void> outcome_of(const StoreResult<T>& result) {
    if (!result) return std::unexpected(result.error());
    return {};
}

}  // namespace

CacheLock::CacheLock(const Cache& cache, std::string key, std::string value)
    : cache_(&cache), key_(std::move(key)), value_(std::move(value)) {}

CacheLock::CacheLock(CacheLock&& other) noexcept
    : cache_(std::exchange(other.cache_, nullptr)), key_(std::move(other.key_)), value_(std::move(other.value_)) {}

CacheLock& CacheLock::operator=(CacheLock&& other) noexcept {
    CacheLock taken(std::move(other));
    std::swap(cache_, taken.cache_);
    key_.swap(taken.key_);
    value_.swap(taken.value_);
    return *this;
}

CacheLock::~CacheLock() {
    if (cache_ != nullptr) cache_->release(key_, value_);
}

bool CacheLock::renew(std::chrono::seconds lifetime) const {
    return cache_->store_->expire_if_equal(key_, value_, lifetime);
}

Cache::Cache(std::unique_ptr<Store> store, std::unique_ptr<const RemoteCache> remote)
    : store_(std::move(store)), remote_(std::move(remote)) {}

Cache::~Cache() = default;

bool Cache::is_shared(std::string_view key) const {
    return remote_ && share_class(key) == ShareClass::shared;
}

std::shared_ptr<const void> Cache::decode(std::string_view key, const StoredText& stored, const Decoder& decoder) {
    auto value = stored.decoded(decoder);
    if (value) return std::move(*value);
    logger.warn("cache: stored value could not be read back",
                {{"key", loggable_key(key)}, {"error", value.error().redacted}});
    return nullptr;
}

std::shared_ptr<const void> Cache::get_decoded(std::string_view key, const Decoder& decoder) const {
    if (const auto local = store_->get(key).value_or(nullptr)) return decode(key, *local, decoder);
    return is_shared(key) ? fill_from_remote(key, decoder) : nullptr;
}

std::shared_ptr<const void> Cache::fill_from_remote(std::string_view key, const Decoder& decoder) const {
    auto text = remote_->get(key);
    if (!text) return nullptr;
    const auto fetched = stored(std::move(*text));
    auto value = fetched->decoded(decoder).value_or(nullptr);
    // Whatever was written here while the service answered is newer.
    if (value) store_->set(key, fetched, remote_fill_lifetime, When::absent);
    return value;
}

void Cache::set_encoded(std::string_view key, std::string text, Lifetime lifetime) const {
    const auto value = stored(std::move(text));
    store_->set(key, value, lifetime, When::always);
    if (is_shared(key)) remote_->set(key, value->text(), lifetime);
}

bool Cache::rewrite(std::string_view key, std::string text, std::optional<Lifetime> lifetime) const {
    return store_->set(key, stored(std::move(text)), lifetime, When::present).value_or(false);
}

std::optional<std::string> Cache::get(std::string_view key) const {
    return try_get(key).value_or(std::nullopt);
}

void Cache::set_ex(std::string_view key, std::string text, Lifetime lifetime) const {
    store_->set(key, stored(std::move(text)), lifetime, When::always);
}

bool Cache::set_nx_ex(std::string_view key, Lifetime lifetime) const {
    return store_->set(key, stored("1"), lifetime, When::absent).value_or(false);
}

std::uint64_t Cache::incr_with_ttl(std::string_view key, Lifetime window) const {
    return try_incr_with_ttl(key, window).value_or(0);
}

std::int64_t Cache::incr_by(std::string_view key, std::int64_t amount) const {
    return store_->incr_by(key, amount);
}

bool Cache::exists(std::string_view key) const {
    return store_->exists(key);
}

void Cache::expire(std::string_view key, Lifetime lifetime) const {
    store_->expire(key, lifetime);
}

bool Cache::del(std::string_view key) const {
    return store_->del(key).value_or(false);
}

StoreResult<std::optional<std::string>> Cache::try_get(std::string_view key) const {
    const auto found = store_->get(key);
    if (!found) return std::unexpected(found.error());
    return *found ? std::optional((*found)->text()) : std::nullopt;
}

StoreResult<void> Cache::try_set(std::string_view key, std::string text, Lifetime lifetime) const {
    return outcome_of(store_->set(key, stored(std::move(text)), lifetime, When::always));
}

StoreResult<std::uint64_t> Cache::try_incr_with_ttl(std::string_view key, Lifetime window) const {
    const auto count = store_->incr_with_ttl(key, window);
    if (!count) return std::unexpected(count.error());
    return static_cast<std::uint64_t>(std::max<std::int64_t>(*count, 0));
}

StoreResult<void> Cache::try_del(std::string_view key) const {
    return outcome_of(store_->del(key));
}

std::optional<CacheLock> Cache::try_hold(std::string key, Lifetime lifetime) const {
    return try_hold(std::move(key), lifetime, crypto::random_hex_token());
}

std::optional<CacheLock> Cache::try_hold(std::string key, Lifetime lifetime, std::string value) const {
    if (!store_->set(key, stored(value), lifetime, When::absent).value_or(false)) return std::nullopt;
    return CacheLock(*this, std::move(key), std::move(value));
}

std::optional<CacheLock> Cache::wait_to_hold(std::string key, Lifetime lifetime,
                                             std::chrono::milliseconds patience) const {
    // Real time, not the state's clock: what we wait for is another thread.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const auto value = stored(crypto::random_hex_token());
    while (true) {
        const auto taken = store_->set(key, value, lifetime, When::absent);
        if (taken.value_or(false)) return CacheLock(*this, std::move(key), value->text());
        if (!taken || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::unique_lock lock(release_mutex_);
        lock_released_.wait_for(lock, lock_poll_interval);
    }
}

void Cache::release(std::string_view key, std::string_view value) const {
    store_->expire_if_equal(key, value, 0s);
    lock_released_.notify_all();
}

bool Cache::acquire_flight(std::string_view lock_key, Lifetime lifetime) const {
    return !remote_ || remote_->lock(lock_key, lifetime);
}

void Cache::sadd(std::string_view key, std::string member) const {
    store_->sadd(key, {&member, 1}, std::nullopt);
}

void Cache::sadd_with_ttl(std::string_view key, const std::vector<std::string>& members, Lifetime lifetime) const {
    if (!members.empty()) store_->sadd(key, members, lifetime);
}

void Cache::srem(std::string_view key, std::string_view member) const {
    store_->srem(key, member);
}

bool Cache::sismember(std::string_view key, std::string_view member) const {
    return store_->sismember(key, member);
}

std::vector<std::string> Cache::smembers(std::string_view key) const {
    return store_->smembers(key);
}

void Cache::zadd(std::string_view key, std::string_view member, std::int64_t score) const {
    store_->zadd(key, member, score);
}

void Cache::zrem(std::string_view key, std::string_view member) const {
    store_->zrem(key, member);
}

std::vector<std::string> Cache::zrevrange(std::string_view key) const {
    return store_->zrevrange(key);
}

void Cache::hset(std::string_view key, std::string_view field, std::string_view value) const {
    store_->hset(key, field, value, std::nullopt);
}

void Cache::hset_with_ttl(std::string_view key, std::string_view field, std::string_view value,
                          Lifetime lifetime) const {
    store_->hset(key, field, value, lifetime);
}

void Cache::hincrby(std::string_view key, std::string_view field, std::int64_t amount, Lifetime lifetime) const {
    store_->hincrby(key, field, amount, lifetime);
}

void Cache::hdel(std::string_view key, std::string_view field) const {
    store_->hdel(key, field);
}

std::uint64_t Cache::hlen(std::string_view key) const {
    return store_->hlen(key);
}

HashFields Cache::hgetall(std::string_view key) const {
    return store_->hgetall(key);
}

std::vector<std::string> Cache::drain_list(std::string_view key) const {
    return store_->drain_list(key);
}

}  // namespace kova
