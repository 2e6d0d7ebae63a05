#include "platform/fair_gate.hpp"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

namespace kova {
namespace {

using Nanoseconds = std::chrono::nanoseconds;

constexpr std::size_t smallest_sweep = 1024;
constexpr std::int64_t minute_ms = std::chrono::milliseconds(std::chrono::minutes(1)).count();
constexpr auto sweep_interval = std::chrono::minutes(1);
// How long a wait for a turn goes without reading the gate's clock.
constexpr Nanoseconds clock_check_interval = std::chrono::milliseconds(50);

enum class Phase : std::uint8_t { reserved, queued, granted, refused };

struct Client {
    std::size_t claims = 0;
    bool holds_place = false;
    /// What it had spent at `spent_at`; it is paid back at the allowance's pace.
    Nanoseconds spent{0};
    SteadyTime spent_at;
};

struct Claim {
    std::string client;
    Phase phase = Phase::reserved;
    std::size_t weight = 0;
    FairGate::Refused refusal{};
};

struct Holding {
    std::string client;
    SteadyTime since;
};

std::chrono::seconds rounded_up(Nanoseconds duration) {
    return std::max(std::chrono::ceil<std::chrono::seconds>(duration), std::chrono::seconds(1));
}

}  // namespace

struct FairGate::State {
    State(const Clock& clock, Rules rules) : clock(clock), rules(rules) {}

    [[nodiscard]] Nanoseconds spent_now(const Client& client, SteadyTime now) const {
        const Nanoseconds elapsed = now - client.spent_at;
        // Past the time that paying everything back takes, the pace times a long quiet would overflow.
        if (elapsed >= client.spent * minute_ms / rules.allowance_per_minute.count()) return Nanoseconds(0);
        return client.spent - elapsed * rules.allowance_per_minute.count() / minute_ms;
    }

    /// Empty while the client may still spend.
    [[nodiscard]] std::optional<Refused> overdrawn(const Client& client, SteadyTime now) const {
        const Nanoseconds over = spent_now(client, now) - rules.allowance_per_minute;
        if (over < Nanoseconds(0)) return std::nullopt;
        // Paid back at the allowance's pace, and a little more so that the client is then below it.
        const auto wait = (over + std::chrono::milliseconds(1)) * minute_ms / rules.allowance_per_minute.count();
        return Refused{Refusal::allowance_spent, rounded_up(wait)};
    }

    /// Gives the free places to the claims whose turn it is, and wakes their owners.
    void hand_out(SteadyTime now) {
        bool changed = false;
        while (places.size() < rules.places) {
            using Rank = std::tuple<Nanoseconds, std::size_t, std::uint64_t>;
            std::optional<Rank> best;
            for (auto& [id, claim] : claims) {
                if (claim.phase != Phase::queued) continue;
                const Client& client = clients.at(claim.client);
                if (client.holds_place) continue;
                if (const auto refusal = overdrawn(client, now)) {
                    claim.phase = Phase::refused;
                    claim.refusal = *refusal;
                    changed = true;
                    continue;
                }
                const Rank rank{spent_now(client, now), claim.weight, id};
                if (!best || rank < *best) best = rank;
            }
            if (!best) break;
            Claim& chosen = claims.at(std::get<2>(*best));
            chosen.phase = Phase::granted;
            clients.at(chosen.client).holds_place = true;
            places.emplace(std::get<2>(*best), Holding{chosen.client, now});
            changed = true;
        }
        if (changed) turns.notify_all();
    }

    /// Ends a claim that has not become a place.
    void drop_claim(std::map<std::uint64_t, Claim>::iterator claim, SteadyTime now) {
        const std::string key = claim->second.client;
        --clients.at(key).claims;
        const bool granted = claim->second.phase == Phase::granted;
        const std::uint64_t id = claim->first;
        claims.erase(claim);
        // A turn that came as its owner stopped waiting goes to the next in line.
        if (granted) release(id, now);
        forget_if_idle(key, now);
    }

    void release(std::uint64_t id, SteadyTime now) {
        const auto held = places.find(id);
        Client& client = clients.at(held->second.client);
        client.spent = spent_now(client, now) + (now - held->second.since);
        client.spent_at = now;
        client.holds_place = false;
        places.erase(held);
        hand_out(now);
    }

    void forget_if_idle(const std::string& key, SteadyTime now) {
        const auto found = clients.find(key);
        if (found == clients.end()) return;
        const Client& client = found->second;
        if (client.claims == 0 && !client.holds_place && spent_now(client, now) == Nanoseconds(0)) {
            clients.erase(found);
        }
    }

    // Clients that went quiet with something still spent are dropped once they have paid it back. Size alone would
    // let them linger in a quiet server, and time alone would let a crowd of addresses pile up.
    void sweep_if_due(SteadyTime now) {
        if (clients.size() < sweep_size && now < sweep_time) return;
        std::erase_if(clients, [&](const auto& entry) {
            const Client& client = entry.second;
            return client.claims == 0 && !client.holds_place && spent_now(client, now) == Nanoseconds(0);
        });
        sweep_size = std::max(2 * clients.size(), smallest_sweep);
        sweep_time = now + sweep_interval;
    }

    const Clock& clock;
    const Rules rules;
    std::mutex mutex;
    std::condition_variable turns;
    std::map<std::string, Client, std::less<>> clients;
    std::map<std::uint64_t, Claim> claims;
    std::map<std::uint64_t, Holding> places;
    std::uint64_t last_id = 0;
    std::size_t sweep_size = smallest_sweep;
    SteadyTime sweep_time;
};

FairGate::FairGate(const Clock& clock, Rules rules) : state_(std::make_shared<State>(clock, rules)) {}

std::expected<FairGate::Ticket, FairGate::Refused> FairGate::reserve(std::string_view client) const {
    const std::scoped_lock lock(state_->mutex);
    const SteadyTime now = state_->clock.steady_now();
    state_->sweep_if_due(now);
    auto [found, added] = state_->clients.try_emplace(std::string(client));
    Client& entry = found->second;
    if (added) entry.spent_at = now;
    if (entry.claims + (entry.holds_place ? 1 : 0) >= 2) {
        return std::unexpected(Refused{Refusal::client_busy, state_->rules.retry_when_busy});
    }
    if (const auto refusal = state_->overdrawn(entry, now)) return std::unexpected(*refusal);
    ++entry.claims;
    const std::uint64_t id = ++state_->last_id;
    state_->claims.emplace(id, Claim{.client = std::string(client)});
    return Ticket(state_, id);
}

FairGate::Ticket::Ticket(Ticket&& other) noexcept : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

FairGate::Ticket::~Ticket() {
    if (!state_ || id_ == 0) return;
    const std::scoped_lock lock(state_->mutex);
    const auto claim = state_->claims.find(id_);
    state_->drop_claim(claim, state_->clock.steady_now());
}

void FairGate::Ticket::join(std::size_t weight) {
    const std::scoped_lock lock(state_->mutex);
    Claim& claim = state_->claims.at(id_);
    claim.weight = weight;
    claim.phase = Phase::queued;
    state_->hand_out(state_->clock.steady_now());
}

std::expected<FairGate::Place, FairGate::Refused> FairGate::Ticket::wait(std::chrono::milliseconds max_wait) {
    std::unique_lock lock(state_->mutex);
    const auto claim = state_->claims.find(id_);
    const auto turn_came = [&] { return claim->second.phase != Phase::queued; };
    // The deadline is on the gate's clock, and a condition variable knows only the machine's: it waits in slices short
    // enough to notice that the gate's clock has passed the deadline.
    const SteadyTime deadline = state_->clock.steady_now() + max_wait;
    while (!turn_came()) {
        const Nanoseconds left = deadline - state_->clock.steady_now();
        if (left <= Nanoseconds(0)) break;
        state_->turns.wait_for(lock, std::min(left, clock_check_interval), turn_came);
    }

    const Phase phase = claim->second.phase;
    const Refused refusal =
        phase == Phase::refused ? claim->second.refusal : Refused{Refusal::no_place, state_->rules.retry_when_busy};
    const std::uint64_t id = std::exchange(id_, 0);
    if (phase == Phase::granted) {
        --state_->clients.at(claim->second.client).claims;
        state_->claims.erase(claim);
        return Place(state_, id);
    }
    state_->drop_claim(claim, state_->clock.steady_now());
    return std::unexpected(refusal);
}

FairGate::Place::Place(Place&& other) noexcept : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

FairGate::Place::~Place() {
    if (!state_ || id_ == 0) return;
    const std::scoped_lock lock(state_->mutex);
    const SteadyTime now = state_->clock.steady_now();
    const std::string client = state_->places.at(id_).client;
    state_->release(id_, now);
    state_->forget_if_idle(client, now);
}

}  // namespace kova
