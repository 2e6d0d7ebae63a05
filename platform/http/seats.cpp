#include "platform/http/seats.hpp"

#include <algorithm>
#include <utility>

namespace kova::http {
namespace {

SteadyTime now() {
    return std::chrono::steady_clock::now();
}

}  // namespace

Seats::Seat::Seat(Seat&& other) noexcept
    : seats_(std::exchange(other.seats_, nullptr)), client_(std::move(other.client_)), id_(other.id_) {}

Seats::Seat::~Seat() {
    if (seats_ != nullptr) seats_->give_back(*this);
}

Seats::Seat::Wait Seats::Seat::wait(const Socket& socket) {
    const std::scoped_lock lock(seats_->mutex_);
    const SteadyTime since = now();
    seats_->waiting_.insert_or_assign(id_, Waiting{&socket, since});
    if (!seats_->crowded(seats_->taken_)) return {*this, std::nullopt};
    return {*this, since + seats_->limits_.crowded_idle_time};
}

Seats::Seat::Wait::~Wait() {
    const std::scoped_lock lock(seat_.seats_->mutex_);
    seat_.seats_->waiting_.erase(seat_.id_);
}

std::optional<Seats::Seat> Seats::take(const std::string& peer) {
    const auto address = IpAddress::parse(peer);
    const bool proxy = address && std::ranges::any_of(limits_.proxies, [&](const IpNetwork& network) {
                           return network.contains(*address);
                       });
    const std::scoped_lock lock(mutex_);
    // Counting the newcomer, who would wait as long as they did.
    if (crowded(taken_ + 1)) close_long_waits(now());
    if (taken_ >= limits_.connections) return std::nullopt;
    if (!proxy) {
        std::size_t& from_client = by_client_[peer];
        if (from_client >= limits_.connections_per_client) {
            if (from_client == 0) by_client_.erase(peer);
            return std::nullopt;
        }
        ++from_client;
    }
    ++taken_;
    return Seat(this, proxy ? std::nullopt : std::optional(peer), next_id_++);
}

bool Seats::crowded(std::size_t taken) const {
    return taken >= limits_.connections - limits_.connections / 4;
}

void Seats::close_long_waits(SteadyTime now) {
    for (const auto& [id, waiting] : waiting_) {
        // The connection's own thread sees its receive fail, and gives the place back.
        if (now - waiting.since >= limits_.crowded_idle_time) waiting.socket->interrupt();
    }
}

void Seats::give_back(const Seat& seat) {
    const std::scoped_lock lock(mutex_);
    waiting_.erase(seat.id_);
    --taken_;
    if (!seat.client_) return;
    if (const auto found = by_client_.find(*seat.client_); found != by_client_.end() && --found->second == 0) {
        by_client_.erase(found);
    }
}

}  // namespace kova::http
