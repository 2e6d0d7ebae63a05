#include "platform/heap_trimmer.hpp"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace kova {
namespace {

using namespace std::chrono_literals;

/// Whether `trims` reaches `count` within a few seconds.
bool reaches(const std::atomic<int>& trims, int count) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (trims < count && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return trims >= count;
}

TEST(HeapTrimmer, GivesBackOnceTheWorkHasPausedAndNotAgainUntilMoreIsDone) {
    std::atomic<int> trims = 0;
    HeapTrimmer trimmer({.quiet = 300ms, .busy = 60s}, [&] { ++trims; });
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(trims, 0) << "nothing was done";

    std::optional<HeapTrimmer::Work> work;
    for (int request = 0; request < 5; ++request) {
        work.emplace(trimmer);
        work.reset();
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(trims, 0) << "the pauses between requests were shorter than the quiet wanted";
    ASSERT_TRUE(reaches(trims, 1));
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(trims, 1);

    {
        const HeapTrimmer::Work more(trimmer);
    }
    EXPECT_TRUE(reaches(trims, 2));
}

TEST(HeapTrimmer, GivesBackWhileWorkGoesOnWithoutAPause) {
    std::atomic<int> trims = 0;
    HeapTrimmer trimmer({.quiet = 60s, .busy = 100ms}, [&] { ++trims; });
    // Requests come and go, and another is always under way.
    const HeapTrimmer::Work long_one(trimmer);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (trims < 2 && std::chrono::steady_clock::now() < deadline) {
        const HeapTrimmer::Work short_one(trimmer);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GE(trims, 2);
    // Nor does its end wait for the quiet.
}

}  // namespace
}  // namespace kova
