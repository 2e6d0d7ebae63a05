#include "platform/heap_trimmer.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace kova {
namespace {

using namespace std::chrono_literals;

/// Whether `trims` reaches `count` before a ceiling that no machine should come near.
bool reaches(const std::atomic<int>& trims, int count) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (trims < count && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return trims >= count;
}

TEST(HeapTrimmer, GivesBackOnceTheWorkHasPausedAndNotAgainUntilMoreIsDone) {
    std::atomic<int> trims = 0;
    HeapTrimmer trimmer({.quiet = 300ms, .busy = 60s}, [&] { ++trims; });
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(trims, 0) << "nothing was done";

    {
        const HeapTrimmer::Work work(trimmer);
    }
    ASSERT_TRUE(reaches(trims, 1));
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(trims, 1);

    {
        const HeapTrimmer::Work more(trimmer);
    }
    EXPECT_TRUE(reaches(trims, 2));
}

TEST(HeapTrimmer, WaitsForAPauseAsLongAsItsQuiet) {
    std::atomic<int> trims = 0;
    // Far longer than the pauses below, however busy the machine.
    HeapTrimmer trimmer({.quiet = 60s, .busy = 60s}, [&] { ++trims; });
    for (int request = 0; request < 5; ++request) {
        {
            const HeapTrimmer::Work work(trimmer);
        }
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(trims, 0);
}

TEST(HeapTrimmer, GivesBackWhileWorkGoesOnWithoutAPause) {
    std::atomic<int> trims = 0;
    HeapTrimmer trimmer({.quiet = 60s, .busy = 100ms}, [&] { ++trims; });
    // Requests come and go, and another is always under way.
    const HeapTrimmer::Work long_one(trimmer);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (trims < 2 && std::chrono::steady_clock::now() < deadline) {
        const HeapTrimmer::Work short_one(trimmer);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GE(trims, 2);
    // Nor does its end wait for the quiet.
}

}  // namespace
}  // namespace kova
