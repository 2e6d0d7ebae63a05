/*
 * Keeps texts, sets, sorted sets and hashes in four expiring maps inside the process, with one
 * mutex over them all. Reads take the mutex shared and hand out copies or a shared pointer, so
 * results stay usable after the lock is gone; changes take it alone. Lookups pass the current
 * steady time, and a lifetime given with a write goes through one helper that turns it into a
 * deadline. Counters are stored as decimal text and stop at the ends of their range instead of
 * wrapping.
 */
#include "cache/memory_store.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <shared_mutex>

#include "platform/expiring_map.hpp"
#include "platform/text.hpp"

namespace kova {
namespace {

/// A text that is no number counts as 0.
std::int64_t saturating_sum(std::string_view counter, std::int64_t amount) {
    using Limits = std::numeric_limits<std::int64_t>;
    const auto base = text::parse<std::int64_t>(counter).value_or(0);
    // Compares against the limit less the amount, as adding first could overflow, which is
    // undefined for signed integers. With a base of max - 1 and an amount of 5, max - 5 is below
    // the base, so the result is max.
    if (amount > 0 && base > Limits::max() - amount) return Limits::max();
    if (amount < 0 && base < Limits::min() - amount) return Limits::min();
    return base + amount;
}

// Replaces the text instead of changing it, since a reader may still hold the old one from `get`.
// The counter may be null, as in a new entry.
std::int64_t add_to(Store::Text& counter, std::int64_t amount) {
    const auto sum = saturating_sum(counter ? counter->text() : "", amount);
    counter = std::make_shared<const StoredText>(std::to_string(sum));
    return sum;
}

class MemoryStore final : public Store {
public:
    explicit MemoryStore(const Clock& clock) : clock_(clock) {}

    StoreResult<Text> get(std::string_view key) override {
        const std::shared_lock lock(mutex_);
        const auto* entry = texts_.find(key, now());
        return entry != nullptr ? entry->value : nullptr;
    }

    StoreResult<bool> set(std::string_view key, Text text, std::optional<Lifetime> lifetime, When when) override {
        // Throttles are asked for at every request and are mostly taken: a look shared with readers answers those.
        if (when == When::absent && holds(key)) return false;
        // The look above let go of its shared lock, so another thread may have set the key since;
        // presence is tested again before anything is written.
        const std::lock_guard lock(mutex_);
        const auto instant = now();
        const bool present = texts_.find(key, instant) != nullptr;
        // `always` equals neither branch and goes through; `absent` is refused on a present key
        // and `present` on a missing one.
        if (when == (present ? When::absent : When::present)) return false;
        auto& entry = texts_.ensure(key, instant);
        // The old value leaves with `text`, after the lock: freeing a decoded year of events takes a while.
        entry.value.swap(text);
        // Without a lifetime the entry keeps the deadline it had.
        renew(&entry, lifetime);
        return true;
    }

    StoreResult<bool> del(std::string_view key) override {
        const std::lock_guard lock(mutex_);
        bool removed = false;
        // `|=` does not short-circuit, so the key is erased from each map even after one had it.
        for_each_kind([&](auto& map) { removed |= map.erase(key, now()); });
        return removed;
    }

    bool exists(std::string_view key) override {
        const std::shared_lock lock(mutex_);
        bool found = false;
        for_each_kind([&](auto& map) { found = found || map.find(key, now()) != nullptr; });
        return found;
    }

    void expire(std::string_view key, Lifetime lifetime) override {
        const std::lock_guard lock(mutex_);
        for_each_kind([&](auto& map) { renew(map.find(key, now()), lifetime); });
    }

    bool expire_if_equal(std::string_view key, std::string_view text, Lifetime lifetime) override {
        const std::lock_guard lock(mutex_);
        auto* entry = texts_.find(key, now());
        if (entry == nullptr || entry->value->text() != text) return false;
        renew(entry, lifetime);
        return true;
    }

    StoreResult<std::int64_t> incr_with_ttl(std::string_view key, Lifetime window) override {
        const std::lock_guard lock(mutex_);
        auto& entry = texts_.ensure(key, now());
        // Only an entry without a count gets a deadline here, so the window runs from the first
        // count: with 60 seconds, counts at 0 and 50 both end at 60.
        if (!entry.value) renew(&entry, window);
        return add_to(entry.value, 1);
    }

    std::int64_t incr_by(std::string_view key, std::int64_t amount) override {
        const std::lock_guard lock(mutex_);
        return add_to(texts_.ensure(key, now()).value, amount);
    }

    void sadd(std::string_view key, std::span<const std::string> members, std::optional<Lifetime> lifetime) override {
        const std::lock_guard lock(mutex_);
        auto& entry = sets_.ensure(key, now());
        entry.value.insert(members.begin(), members.end());
        renew(&entry, lifetime);
    }

    void srem(std::string_view key, std::string_view member) override { remove_member(sets_, key, member); }

    bool sismember(std::string_view key, std::string_view member) override {
        const std::shared_lock lock(mutex_);
        const auto* entry = sets_.find(key, now());
        return entry != nullptr && entry->value.contains(member);
    }

    std::vector<std::string> smembers(std::string_view key) override { return contents<std::string>(sets_, key); }

    void zadd(std::string_view key, std::string_view member, std::int64_t score) override {
        const std::lock_guard lock(mutex_);
        sorted_sets_.ensure(key, now()).value[std::string(member)] = score;
    }

    void zrem(std::string_view key, std::string_view member) override { remove_member(sorted_sets_, key, member); }

    std::vector<std::string> zrevrange(std::string_view key) override {
        using Scored = std::pair<std::string, std::int64_t>;
        // The copy is taken under the lock and sorted after its release, which keeps a long sort
        // from holding up writers.
        auto scored = contents<Scored>(sorted_sets_, key);
        // Highest score first, and equal scores by member in descending order, as ZREVRANGE does:
        // a=1, b=2, c=2 gives c, b, a.
        std::ranges::sort(scored, std::greater{}, [](const Scored& one) { return std::tie(one.second, one.first); });
        std::vector<std::string> members;
        members.reserve(scored.size());
        for (auto& [member, score] : scored) members.push_back(std::move(member));
        return members;
    }

    void hset(std::string_view key, std::string_view field, std::string_view value,
              std::optional<Lifetime> lifetime) override {
        const std::lock_guard lock(mutex_);
        auto& entry = hashes_.ensure(key, now());
        entry.value[std::string(field)] = value;
        renew(&entry, lifetime);
    }

    void hincrby(std::string_view key, std::string_view field, std::int64_t amount, Lifetime lifetime) override {
        const std::lock_guard lock(mutex_);
        auto& entry = hashes_.ensure(key, now());
        auto& counter = entry.value[std::string(field)];
        counter = std::to_string(saturating_sum(counter, amount));
        // Each increment moves the deadline, unlike `incr_with_ttl`, where later counts leave it
        // alone.
        renew(&entry, lifetime);
    }

    void hdel(std::string_view key, std::string_view field) override { remove_member(hashes_, key, field); }

    std::uint64_t hlen(std::string_view key) override {
        const std::shared_lock lock(mutex_);
        const auto* entry = hashes_.find(key, now());
        return entry != nullptr ? entry->value.size() : 0;
    }

    HashFields hgetall(std::string_view key) override { return contents<HashFields::value_type>(hashes_, key); }

    // Lists are filled by other programs, and none of them can reach this store.
    std::vector<std::string> drain_list(std::string_view /*key*/) override { return {}; }

private:
    // Takes the shared lock itself, so it must not be called with `mutex_` held: a thread may not
    // lock a shared mutex that it already has.
    bool holds(std::string_view key) {
        const std::shared_lock lock(mutex_);
        return texts_.find(key, now()) != nullptr;
    }

    [[nodiscard]] SteadyTime now() const { return clock_.steady_now(); }

    void for_each_kind(const auto& visit) {
        visit(texts_);
        visit(sets_);
        visit(sorted_sets_);
        visit(hashes_);
    }

    void renew(auto* entry, std::optional<Lifetime> lifetime) const {
        if (entry == nullptr || !lifetime) return;
        // The room left before the clock's last value limits the lifetime, so a huge one cannot
        // overflow the sum. It is rounded down, since rounding up could pass that last value.
        const auto instant = now();
        entry->deadline = instant + bounded(*lifetime, std::chrono::floor<Lifetime>(SteadyTime::max() - instant));
    }

    // `Element` may differ from what the map stores: a pair with a non-const key lets `zrevrange`
    // move the members out of its copy.
    template <class Element>
    std::vector<Element> contents(auto& map, std::string_view key) {
        const std::shared_lock lock(mutex_);
        const auto* entry = map.find(key, now());
        if (entry == nullptr) return {};
        // Sized first, so that a large collection is walked once: from its iterators alone the vector would count them.
        std::vector<Element> elements;
        elements.reserve(entry->value.size());
        for (const auto& element : entry->value) elements.push_back(element);
        return elements;
    }

    /// As on Redis, a collection goes with its last member.
    void remove_member(auto& map, std::string_view key, std::string_view member) {
        const std::lock_guard lock(mutex_);
        auto* entry = map.find(key, now());
        if (entry == nullptr) return;
        entry->value.erase(std::string(member));
        // An emptied entry left behind would make `exists` answer true. `entry` must not be used
        // after this.
        if (entry->value.empty()) map.erase(key, now());
    }

    const Clock& clock_;
    std::shared_mutex mutex_;
    ExpiringMap<Text> texts_;
    // The transparent comparison lets `sismember` search with a view without building a string.
    ExpiringMap<std::set<std::string, std::less<>>> sets_;
    ExpiringMap<std::map<std::string, std::int64_t>> sorted_sets_;
    ExpiringMap<std::map<std::string, std::string>> hashes_;
};

}  // namespace

std::unique_ptr<Store> make_memory_store(const Clock& clock) {
    return std::make_unique<MemoryStore>(clock);
}

}  // namespace kova
