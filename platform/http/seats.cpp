/*
 * Rations a server's connections and its large requests. take() counts a connection in under the
 * main lock, and its Seat gives the place back when destroyed. While a connection waits for a
 * request, its slot shows the socket, so that take() can interrupt it when places run short. Turns
 * have a lock of their own and end when given back or when their time is up. A slot's lock may be
 * taken under the main lock, never the other way round.
 */
#include "platform/http/seats.hpp"

#include <algorithm>
#include <numeric>
#include <span>
#include <utility>

namespace kova::http {
namespace {

SteadyTime now() {
    return std::chrono::steady_clock::now();
}

}  // namespace

Seats::Seat::Seat(Seat&& other) noexcept
    : seats_(std::exchange(other.seats_, nullptr)), client_(std::move(other.client_)), slot_(other.slot_) {}

Seats::Seat::~Seat() {
    if (seats_ != nullptr) seats_->give_back(*this);
}

Seats::Seat::Wait Seats::Seat::wait(const Socket& socket) {
    Slot& slot = seats_->slots_[slot_];
    const SteadyTime since = now();
    {
        const std::scoped_lock lock(slot.mutex);
        slot.socket = &socket;
        slot.since = since;
    }
    // A wait that begins before the crowd gets no deadline here; close_long_waits() ends it
    // through the slot, which is why the slot is filled in first.
    if (!seats_->crowded(seats_->taken_.load(std::memory_order_relaxed))) return {slot, std::nullopt};
    return {slot, since + seats_->limits_.crowded_idle_time};
}

Seats::Seat::Wait::~Wait() {
    // This lock waits out a search that is using the socket, which need not outlive the guard.
    const std::scoped_lock lock(slot_.mutex);
    slot_.socket = nullptr;
}

std::optional<Seats::Turn> Seats::Seat::wait_for_turn(SteadyTime deadline) {
    Seats& seats = *seats_;
    const std::span turns(seats.turns_.get(), seats.turn_count());
    std::unique_lock lock(seats.turns_mutex_);
    while (true) {
        const SteadyTime moment = now();
        const auto first_free = std::ranges::min_element(turns, {}, &TurnSlot::ends);
        // Checked before the deadline, so a waiter woken just as its time runs out takes the turn
        // instead of wasting the wake-up.
        if (first_free->ends <= moment) {
            *first_free = {.ends = moment + seats.limits_.bulk_turn_time, .holder = seats.next_turn_holder_++};
            return Turn(seats_, static_cast<std::size_t>(first_free - turns.begin()), first_free->holder);
        }
        if (moment >= deadline) return std::nullopt;
        // Nobody signals a turn that runs out, so the sleep ends by itself when the earliest one
        // does.
        seats.turn_given_back_.wait_until(lock, std::min(deadline, first_free->ends));
    }
}

Seats::Turn::~Turn() {
    if (seats_ == nullptr) return;
    {
        const std::scoped_lock lock(seats_->turns_mutex_);
        TurnSlot& turn = seats_->turns_[index_];
        if (turn.holder != id_) return;
        // This leaves holder 0, which matches no Turn, as their numbers start at 1.
        turn = {};
    }
    seats_->turn_given_back_.notify_one();
}

Seats::Seats(Limits limits)
    : limits_(std::move(limits)),
      slots_(std::make_unique<Slot[]>(limits_.connections)),
      free_slots_(limits_.connections),
      turns_(std::make_unique<TurnSlot[]>(turn_count())) {
    // Handed out from the back: the first places first.
    std::iota(free_slots_.rbegin(), free_slots_.rend(), std::size_t{0});
}

std::optional<Seats::Seat> Seats::take(const std::string& peer) {
    const auto address = IpAddress::parse(peer);
    const bool proxy = address && std::ranges::any_of(limits_.proxies, [&](const IpNetwork& network) {
                           return network.contains(*address);
                       });
    // The client's count, made ready before the lock; destroyed after it when it was not needed.
    ClientCounts::node_type count;
    if (!proxy) {
        // A map node can only be had from a map, so one with a single entry is built and emptied.
        ClientCounts lone{{peer, 0}};
        count = lone.extract(lone.begin());
    }
    std::size_t slot = 0;
    {
        const std::scoped_lock lock(mutex_);
        // Counting the newcomer, who would wait as long as they did.
        if (crowded(taken_ + 1)) close_long_waits(now());
        if (taken_ >= limits_.connections) return std::nullopt;
        if (!proxy) {
            auto placed = by_client_.insert(std::move(count));
            // Gets the unused node back when the client has an entry already, and nothing
            // otherwise.
            count = std::move(placed.node);
            if (placed.position->second >= limits_.connections_per_client) {
                // Zero means a fresh entry under a limit of 0; it comes out again, so that the map
                // holds only clients with places.
                if (placed.position->second == 0) count = by_client_.extract(placed.position);
                return std::nullopt;
            }
            ++placed.position->second;
        }
        ++taken_;
        slot = free_slots_.back();
        free_slots_.pop_back();
    }
    return Seat(this, proxy ? std::nullopt : std::optional(peer), slot);
}

bool Seats::crowded(std::size_t taken) const {
    // The last quarter, rounded down, counts as crowded: from 75 of 100 connections, and from 8 of
    // 10.
    return taken >= limits_.connections - limits_.connections / 4;
}

void Seats::close_long_waits(SteadyTime now) {
    for (std::size_t index = 0; index < limits_.connections; ++index) {
        Slot& slot = slots_[index];
        const std::scoped_lock lock(slot.mutex);
        // The connection's own thread sees its receive fail, and gives the place back.
        if (slot.socket != nullptr && now - slot.since >= limits_.crowded_idle_time) slot.socket->interrupt();
    }
}

void Seats::give_back(const Seat& seat) {
    // Freed once the lock is let go.
    ClientCounts::node_type count;
    const std::scoped_lock lock(mutex_);
    --taken_;
    free_slots_.push_back(seat.slot_);
    if (!seat.client_) return;
    if (const auto found = by_client_.find(*seat.client_); found != by_client_.end() && --found->second == 0) {
        count = by_client_.extract(found);
    }
}

}  // namespace kova::http
