#include "platform/http/seats.hpp"

#include <list>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "support/allocation_count.hpp"

namespace kova::http {
namespace {

TEST(Seats, CountsPlacesByAddressExceptAProxysAndTakesThemBack) {
    Seats seats({.connections = 4, .connections_per_client = 2, .proxies = {IpNetwork::parse("10.0.0.0/8").value()}});
    std::list<Seats::Seat> held;
    const auto take = [&](const std::string& peer) {
        auto seat = seats.take(peer);
        if (seat) held.push_back(std::move(*seat));
        return seat.has_value();
    };

    EXPECT_TRUE(take("192.0.2.1"));
    EXPECT_TRUE(take("192.0.2.1"));
    EXPECT_FALSE(take("192.0.2.1"));
    EXPECT_TRUE(take("10.0.0.1"));
    EXPECT_TRUE(take("10.0.0.1"));
    // The server is full now, for anybody.
    EXPECT_FALSE(take("10.0.0.1"));
    EXPECT_FALSE(take("192.0.2.2"));

    held.pop_front();
    EXPECT_TRUE(take("192.0.2.1"));
    held.clear();
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(take("192.0.2.3"));
        EXPECT_TRUE(take("192.0.2.3"));
        EXPECT_TRUE(take("10.0.0.1"));
        EXPECT_TRUE(take("10.0.0.1"));
        held.clear();
    }
}

// A connection says so before every request. Were that to call the allocator, which a busy server shares among all its
// threads, a flood of large requests would slow every other request by as much.
TEST(Seats, AWaitForARequestCallsOnNoAllocator) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const Descriptor other(ends[1]);
    const Socket socket(Descriptor(ends[0]), "192.0.2.1", 1s);
    // Crowded with the second place taken, so that both kinds of wait are seen.
    Seats seats({.connections = 2});
    auto first = seats.take("192.0.2.1");
    ASSERT_TRUE(first);

    // What it allocated, and whether it was given a shorter time.
    const auto wait = [&socket](Seats::Seat& seat) {
        const std::size_t before = allocations_on_this_thread();
        const bool hurried = seat.wait(socket).deadline().has_value();
        return std::pair(allocations_on_this_thread() - before, hurried);
    };
    EXPECT_EQ(wait(*first), std::pair(std::size_t{0}, false));
    auto second = seats.take("192.0.2.1");
    ASSERT_TRUE(second);
    EXPECT_EQ(wait(*second), std::pair(std::size_t{0}, true));
    EXPECT_EQ(wait(*first), std::pair(std::size_t{0}, true));
}

TEST(Seats, GivesTurnsAtLargeRequestsOnlyAsFastAsTheyComeBack) {
    Seats seats({.bulk_requests = 2, .bulk_turn_time = 1h});
    auto seat = seats.take("192.0.2.1");
    ASSERT_TRUE(seat);
    const auto at_once = std::chrono::steady_clock::now();
    auto first = seat->wait_for_turn(at_once);
    auto second = seat->wait_for_turn(at_once);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(seat->wait_for_turn(at_once));

    std::optional<bool> waited;
    std::jthread waiter([&] {
        auto other = seats.take("192.0.2.2");
        waited = other && other->wait_for_turn(std::chrono::steady_clock::now() + 60s).has_value();
    });
    first.reset();
    waiter.join();
    EXPECT_EQ(waited, true);
    // The waiter has given its turn back in turn.
    EXPECT_TRUE(seat->wait_for_turn(at_once));
}

// A handler that waits on the school or on a child process meanwhile holds the others up for a while only.
TEST(Seats, GivesATurnThatHasLastedItsTimeToTheNext) {
    Seats seats({.bulk_requests = 1, .bulk_turn_time = 50ms});
    auto seat = seats.take("192.0.2.1");
    ASSERT_TRUE(seat);
    const auto first = seat->wait_for_turn(std::chrono::steady_clock::now());
    ASSERT_TRUE(first);
    EXPECT_TRUE(seat->wait_for_turn(std::chrono::steady_clock::now() + 60s));
}

}  // namespace
}  // namespace kova::http
