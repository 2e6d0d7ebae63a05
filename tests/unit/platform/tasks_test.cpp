#include "platform/tasks.hpp"

#include <atomic>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "platform/time.hpp"
#include "support/captured_log.hpp"

namespace kova {
namespace {

TEST(Tasks, BlockedTasksDoNotHoldUpOthers) {
    std::latch all_started(20);
    const Tasks tasks;
    for (int i = 0; i < 20; ++i) tasks.spawn("wait", [&] { all_started.arrive_and_wait(); });
    tasks.wait_until_idle();
    EXPECT_TRUE(all_started.try_wait());
}

std::size_t threads_of_this_process() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

TEST(Tasks, ThreadsLeftIdleByABurstEndAndOthersServeTheNextOne) {
    const std::size_t before = threads_of_this_process();
    const Tasks tasks(20ms);
    for (int burst = 0; burst < 2; ++burst) {
        std::latch all_started(40);
        std::latch may_end(1);
        for (int i = 0; i < 40; ++i) {
            tasks.spawn("wait", [&] {
                all_started.count_down();
                may_end.wait();
            });
        }
        // Counted while they are held, since those left idle soon end.
        all_started.wait();
        EXPECT_GE(threads_of_this_process(), before + 40);
        may_end.count_down();
        tasks.wait_until_idle();

        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (threads_of_this_process() > before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(threads_of_this_process(), before);
    }
}

TEST(Tasks, AnEscapingExceptionIsLoggedOnOneLine) {
    const CapturedLog log;
    const Tasks tasks;
    tasks.spawn("scan", [] { throw std::runtime_error("a \"b\"\nc"); });
    tasks.wait_until_idle();
    EXPECT_EQ(log.text(), R"(ERROR kova::tasks: background task failed task="scan" error="a \"b\"\x0ac")"
                          "\n");
}

TEST(Tasks, StoppingWakesSleepersEvenInAFanOutAndRefusesMore) {
    std::atomic<int> woken = 0;
    const Tasks tasks;
    tasks.spawn("sleep",
                [&] { parallel_for(3, 3, [&](std::size_t) { woken += SystemClock().sleep_for(1h) ? 0 : 1; }); });
    tasks.stop();
    tasks.spawn("late", [&] { ++woken; });
    tasks.wait_until_idle();
    EXPECT_EQ(woken, 3);
}

TEST(JobQueue, RunsInOrderWithinItsLimitAndQueuesAWaitingKeyOnce) {
    const Tasks tasks;
    const JobQueue queue(2);
    std::latch release(1);
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    std::vector<std::string> order;
    std::mutex order_mutex;
    const auto job = [&](std::string name) {
        return [&, name] {
            most = std::max(most.load(), ++running);
            release.wait();
            const std::scoped_lock lock(order_mutex);
            order.push_back(name);
            --running;
        };
    };
    for (const auto* name : {"a", "b", "c", "d"}) EXPECT_TRUE(queue.push(tasks, name, "job", job(name)));
    EXPECT_FALSE(queue.push(tasks, "d", "job", job("again")));
    while (running < 2) std::this_thread::yield();
    EXPECT_EQ(queue.waiting(), 2);
    release.count_down();
    tasks.wait_until_idle();
    EXPECT_EQ(most, 2);
    EXPECT_THAT(order, testing::UnorderedElementsAre("a", "b", "c", "d"));
    EXPECT_TRUE(queue.push(tasks, "d", "job", [] {}));
}

TEST(ParallelMap, KeepsOrderAndUsesExactlyItsLimit) {
    std::barrier three_at_once(3);
    std::atomic<int> running = 0;
    const auto squares = parallel_map(std::vector{1, 2, 3, 4, 5, 6}, 3, [&](int n) {
        EXPECT_LE(++running, 3);
        three_at_once.arrive_and_wait();
        --running;
        return n * n;
    });
    EXPECT_THAT(squares, testing::ElementsAre(1, 4, 9, 16, 25, 36));
}

TEST(ParallelMap, AWorkersExceptionReachesTheCaller) {
    EXPECT_THROW(side_by_side({[] {}, [] { throw std::runtime_error("failed"); }}), std::runtime_error);
}

}  // namespace
}  // namespace kova
