#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/time.hpp"

namespace kova {

/// Shares a few places among clients, each named by a key such as its address, for work whose cost is the time it
/// holds a place. A client has at most one place and one turn in the queue at once, and an allowance of place time
/// that refills over a minute; past it, the client is turned away until it has refilled. A free place goes to the
/// waiting client that has spent the least lately, then to the lighter work, then to the one that came first: a
/// client whose work is short is never kept behind a crowd whose work is long. Time comes from the clock given; any
/// thread may call.
class FairGate {
public:
    struct Rules {
        std::size_t places = 2;
        /// What a client may spend in a minute. It may overrun it with the work under way, and is then refused for
        /// as long as it takes to pay that back.
        std::chrono::milliseconds allowance_per_minute{5'000};
        /// What a client is told when it or the places are busy.
        std::chrono::seconds retry_when_busy{5};
    };

    enum class Refusal : std::uint8_t {
        /// The client holds a place and a turn already.
        client_busy,
        /// The client has spent its allowance.
        allowance_spent,
        /// No place came free within the wait.
        no_place,
    };

    struct Refused {
        Refusal reason;
        /// When the same request may be answered otherwise, rounded up to a second.
        std::chrono::seconds retry_after;
    };

    struct State;

    /// Frees its place when it ends, and charges its client the time that it was held.
    class Place {
    public:
        Place(Place&& other) noexcept;
        Place& operator=(Place&&) = delete;
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        ~Place();

    private:
        friend class FairGate;
        Place(std::shared_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}

        std::shared_ptr<State> state_;
        std::uint64_t id_;
    };

    /// A client's claim on a place, taken before the work is known. It counts against the client until it ends or
    /// becomes a place.
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&&) = delete;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket();

        /// Queues for a place, for work that weighs `weight` (its size, say). Call it once, before `wait`.
        void join(std::size_t weight);
        /// The place, once it is this ticket's turn, or why not: waits at most `max_wait` of the gate's clock. Call it
        /// once.
        [[nodiscard]] std::expected<Place, Refused> wait(std::chrono::milliseconds max_wait);

    private:
        friend class FairGate;
        Ticket(std::shared_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}

        std::shared_ptr<State> state_;
        std::uint64_t id_;
    };

    FairGate(const Clock& clock, Rules rules);

    /// A ticket for `client`, or why it is turned away at once.
    [[nodiscard]] std::expected<Ticket, Refused> reserve(std::string_view client) const;

private:
    std::shared_ptr<State> state_;
};

}  // namespace kova
