#pragma once

#include <atomic>

#include "platform/tasks.hpp"
#include "platform/time.hpp"

namespace kova {

/// A clock that moves only when it is told to, or when somebody sleeps on it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(WallTime start = std::chrono::system_clock::now()) : start_(start) {}

    void advance(std::chrono::nanoseconds duration) const { elapsed_ns_ += duration.count(); }
    [[nodiscard]] std::chrono::nanoseconds elapsed() const { return std::chrono::nanoseconds(elapsed_ns_); }

    [[nodiscard]] WallTime now() const override { return start_ + elapsed(); }
    [[nodiscard]] SteadyTime steady_now() const override { return SteadyTime(24h) + elapsed(); }
    bool sleep_for(std::chrono::nanoseconds duration) const override {
        advance(duration);
        return !this_task::stop_requested();
    }

private:
    WallTime start_;
    mutable std::atomic<std::int64_t> elapsed_ns_ = 0;
};

}  // namespace kova
