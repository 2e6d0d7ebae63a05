/*
 * A background thread sleeps until some work has ended, waits for a quiet spell or the busy limit,
 * then calls `give_back_`. `Work` objects drive it through counters under the shared mutex.
 */
#include "platform/heap_trimmer.hpp"

#include <utility>

#include <malloc.h>

namespace kova {

HeapTrimmer::Work::Work(HeapTrimmer& trimmer) : trimmer_(trimmer) {
    const std::lock_guard lock(trimmer_.mutex_);
    if (trimmer_.under_way_++ == 0) trimmer_.changed_.notify_all();
}

HeapTrimmer::Work::~Work() {
    const std::lock_guard lock(trimmer_.mutex_);
    // Only two events matter to the thread: the first work done since a trim, and the count
    // falling to none.
    const bool first_since_trim = !std::exchange(trimmer_.done_since_trim_, true);
    const bool pause = --trimmer_.under_way_ == 0;
    if (pause) ++trimmer_.pauses_;
    if (pause || first_since_trim) trimmer_.changed_.notify_all();
}

HeapTrimmer::HeapTrimmer() : HeapTrimmer(Timing{}, [] { malloc_trim(0); }) {}

HeapTrimmer::HeapTrimmer(Timing timing, std::function<void()> give_back)
    : timing_(timing), give_back_(std::move(give_back)), thread_([this](const std::stop_token& stop) { run(stop); }) {}

// `thread_` is declared last, so it is stopped and joined before the members it uses go.
HeapTrimmer::~HeapTrimmer() = default;

void HeapTrimmer::run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [this] { return done_since_trim_; })) {
        if (!wait_for_a_pause(lock, stop)) return;
        // Cleared before unlocking, so work that ends during the trim earns another one.
        done_since_trim_ = false;
        lock.unlock();
        give_back_();
        lock.lock();
    }
}

bool HeapTrimmer::wait_for_a_pause(std::unique_lock<std::mutex>& lock, const std::stop_token& stop) {
    const auto given_up_at = std::chrono::steady_clock::now() + timing_.busy;
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < given_up_at) {
        if (under_way_ > 0) {
            changed_.wait_until(lock, stop, given_up_at, [this] { return under_way_ == 0; });
            continue;
        }
        // Work that starts and ends before this thread wakes leaves `under_way_` at 0, but
        // `pauses_` has moved.
        const auto pause = pauses_;
        const bool broken =
            changed_.wait_for(lock, stop, timing_.quiet, [&] { return under_way_ > 0 || pauses_ != pause; });
        if (!broken) break;
    }
    return !stop.stop_requested();
}

}  // namespace kova
