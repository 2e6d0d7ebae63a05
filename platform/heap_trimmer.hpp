#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace kova {

/// Hands the memory that the allocator keeps free back to the system once the work that freed it is over. glibc gives
/// back only the top of each arena by itself: with threads that come and go, the pages between live blocks stay with
/// the process, and a busy server's resident memory creeps up for good.
///
/// It gives back once no work has been under way for `quiet`, and every `busy` while work goes on without a pause;
/// never when nothing was done since the last time. Any thread may call.
class HeapTrimmer {
public:
    struct Timing {
        std::chrono::milliseconds quiet{500};
        std::chrono::milliseconds busy{10'000};
    };

    /// Marks a piece of work as under way, for as long as it lives.
    class Work {
    public:
        explicit Work(HeapTrimmer& trimmer);
        ~Work();
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

    private:
        HeapTrimmer& trimmer_;
    };

    /// Gives back with glibc's `malloc_trim`.
    HeapTrimmer();
    /// Gives back with `give_back`.
    HeapTrimmer(Timing timing, std::function<void()> give_back);
    ~HeapTrimmer();
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

private:
    void run(const std::stop_token& stop);
    /// Waits, with the lock held, until the work done since the last trim has had its pause or has gone on for `busy`.
    [[nodiscard]] bool wait_for_a_pause(std::unique_lock<std::mutex>& lock, const std::stop_token& stop);

    const Timing timing_;
    const std::function<void()> give_back_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::size_t under_way_ = 0;
    // Counts the times that the work under way fell to none, so that a pause can tell that it was broken.
    std::uint64_t pauses_ = 0;
    bool done_since_trim_ = false;
    std::jthread thread_;
};

}  // namespace kova
