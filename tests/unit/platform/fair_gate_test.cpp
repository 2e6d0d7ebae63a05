#include "platform/fair_gate.hpp"

#include <atomic>
#include <optional>
#include <string>

#include <gmock/gmock.h>

#include "platform/tasks.hpp"
#include "support/manual_clock.hpp"

namespace kova {
namespace {

using Refusal = FairGate::Refusal;

constexpr FairGate::Rules one_place{.places = 1, .allowance_per_minute = 5s};

FairGate::Place take(const FairGate& gate, std::string_view client, std::size_t weight = 1) {
    auto ticket = gate.reserve(client);
    if (!ticket) throw std::logic_error("refused at once");
    ticket->join(weight);
    auto place = ticket->wait(0ms);
    if (!place) throw std::logic_error("no place free");
    return std::move(*place);
}

/// A ticket that waits in the queue.
FairGate::Ticket queued(const FairGate& gate, std::string_view client, std::size_t weight = 1) {
    auto ticket = gate.reserve(client);
    if (!ticket) throw std::logic_error("refused at once");
    ticket->join(weight);
    return std::move(*ticket);
}

std::optional<Refusal> refusal_of(const auto& outcome) {
    return outcome ? std::nullopt : std::optional(outcome.error().reason);
}

TEST(FairGate, AClientHoldsOnePlaceAndOneTurnAtMost) {
    const ManualClock clock;
    const FairGate gate(clock, {.places = 2});
    const auto reading = take(gate, "a");
    auto waiting = queued(gate, "a");
    EXPECT_EQ(refusal_of(gate.reserve("a")), Refusal::client_busy);
    EXPECT_EQ(gate.reserve("a").error().retry_after, 5s);

    // The second place is free, but not for a client that holds the first.
    EXPECT_EQ(refusal_of(waiting.wait(0ms)), Refusal::no_place);
    EXPECT_TRUE(gate.reserve("b")) << "another client";
    EXPECT_TRUE(gate.reserve("a")) << "the turn that gave up is free again";
}

TEST(FairGate, AClientFindsNoPlaceWhileAllAreHeldAndTakesTheFirstThatIsGivenBack) {
    const ManualClock clock;
    const FairGate gate(clock, {.places = 2});
    std::optional first(take(gate, "a"));
    const auto second = take(gate, "b");
    EXPECT_EQ(refusal_of(queued(gate, "c").wait(0ms)), Refusal::no_place);

    auto next = queued(gate, "c");
    first.reset();
    EXPECT_TRUE(next.wait(0ms));
}

TEST(FairGate, AClientThatSpentItsAllowanceIsRefusedUntilItHasPaidItBack) {
    const ManualClock clock;
    const FairGate gate(clock, one_place);
    {
        std::optional place(take(gate, "a"));
        auto next = queued(gate, "a");
        clock.advance(6s);
        place.reset();
        // What is under way may overrun the allowance; the client's next turn may not.
        ASSERT_EQ(refusal_of(next.wait(0ms)), Refusal::allowance_spent);
    }
    // A second over the allowance of 5 s a minute takes 12 s to pay back.
    const auto refused = gate.reserve("a");
    ASSERT_EQ(refusal_of(refused), Refusal::allowance_spent);
    EXPECT_EQ(refused.error().retry_after, 13s);
    EXPECT_TRUE(gate.reserve("b")) << "another client has its own allowance";

    clock.advance(12s);
    EXPECT_EQ(refusal_of(gate.reserve("a")), Refusal::allowance_spent);
    clock.advance(1s);
    EXPECT_TRUE(gate.reserve("a"));
}

// A shared server can stand quiet for weeks, over a holiday, with the last clients that read still on its books.
TEST(FairGate, AClientThatComesBackAfterALongQuietHasPaidEverythingBack) {
    const ManualClock clock;
    const FairGate gate(clock, one_place);
    {
        const auto place = take(gate, "a");
        clock.advance(6s);
    }
    ASSERT_EQ(refusal_of(gate.reserve("a")), Refusal::allowance_spent);
    clock.advance(std::chrono::days(60));
    EXPECT_TRUE(gate.reserve("a"));
}

TEST(FairGate, AFreePlaceGoesToWhoSpentLeastThenToTheLighterWorkThenToWhoCameFirst) {
    const ManualClock clock;
    const FairGate gate(clock, one_place);
    {
        const auto place = take(gate, "spender");
        clock.advance(3s);
    }
    auto holder = std::optional(take(gate, "holder"));
    auto spender = queued(gate, "spender");
    auto heavy = queued(gate, "heavy", 1000);
    auto first = queued(gate, "first");
    auto second = queued(gate, "second");

    // Each in turn finds the place that the one before gave back; a ticket whose turn has not come would find none.
    const std::pair<FairGate::Ticket*, std::string_view> order[] = {
        {&first, "first"}, {&second, "second"}, {&heavy, "heavy"}, {&spender, "spender"}};
    for (auto [next, name] : order) {
        holder.reset();
        auto place = next->wait(0ms);
        ASSERT_TRUE(place) << name;
        holder.emplace(std::move(*place));
    }
}

TEST(FairGate, NeverLetsMoreThroughThanItHasPlacesWhileManyWait) {
    const ManualClock clock;
    const FairGate gate(clock, {.places = 2});
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> served{0};
    parallel_for(64, 16, [&](std::size_t index) {
        auto ticket = gate.reserve(std::to_string(index));
        if (!ticket) return;
        ticket->join(1);
        // A generous ceiling: every turn here is short.
        if (const auto place = ticket->wait(60s)) {
            most = std::max(most.load(), ++inside);
            std::this_thread::yield();
            --inside;
            ++served;
        }
    });
    EXPECT_LE(most, 2);
    EXPECT_EQ(served, 64);
}

}  // namespace
}  // namespace kova
