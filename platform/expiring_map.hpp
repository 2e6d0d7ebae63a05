#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <boost/unordered/unordered_flat_map.hpp>

#include "platform/time.hpp"

namespace kova {

/// Values with deadlines, in which an expired entry reads as a missing one. Writing frees expired entries from time to
/// time, at a constant cost per write on average. A pointer to an entry holds until the next `ensure`. Not thread-safe.
template <class Value>
class ExpiringMap {
public:
    struct Entry {
        Value value;
        SteadyTime deadline = SteadyTime::max();
    };

    /// Null unless the entry is live.
    [[nodiscard]] Entry* find(std::string_view key, SteadyTime now) {
        const auto found = entries_.find(key);
        return found != entries_.end() && found->second.deadline > now ? &found->second : nullptr;
    }

    /// The live entry, or a new empty one that never expires.
    Entry& ensure(std::string_view key, SteadyTime now) {
        sweep_if_due(now);
        if (Entry* live = find(key, now)) return *live;
        return entries_.insert_or_assign(std::string(key), Entry{}).first->second;
    }

    /// True when the entry was live.
    bool erase(std::string_view key, SteadyTime now) {
        const auto found = entries_.find(key);
        if (found == entries_.end()) return false;
        const bool was_live = found->second.deadline > now;
        entries_.erase(found);
        return was_live;
    }

private:
    struct Hash : std::hash<std::string_view> {
        using is_transparent = void;  // NOLINT(readability-identifier-naming): the standard library's name
    };

    static constexpr std::size_t smallest_sweep = 1024;
    static constexpr auto sweep_interval = 1min;

    // Size alone would let a few large values linger in a quiet program, and time alone would let a burst pile up.
    void sweep_if_due(SteadyTime now) {
        if (entries_.size() < sweep_size_ && now < sweep_time_) return;
        boost::unordered::erase_if(entries_, [now](const auto& entry) { return entry.second.deadline <= now; });
        sweep_size_ = std::max(2 * entries_.size(), smallest_sweep);
        sweep_time_ = now + sweep_interval;
    }

    // Open addressing finds an entry beside the others of its group. The standard table reaches a bucket's first node
    // through the node before it, which lies anywhere in memory: once the entries outgrow the processor's cache, as a
    // reading of every room's day does, each lookup waited for that one more read from memory.
    boost::unordered_flat_map<std::string, Entry, Hash, std::equal_to<>> entries_;
    std::size_t sweep_size_ = smallest_sweep;
    SteadyTime sweep_time_;
};

}  // namespace kova
