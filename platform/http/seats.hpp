#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/limits.hpp"
#include "platform/http/socket.hpp"
#include "platform/time.hpp"

namespace kova::http {

/// The places of a server's connections: `connections` in all, and `connections_per_client` for each address but
/// those of `proxies`; and the turns of the requests whose bodies are large, `bulk_requests` at once. Any thread may
/// call.
class Seats {
public:
    class Turn;

    /// Holds one place until destroyed. Belongs to its connection's thread.
    class Seat {
    public:
        Seat(Seat&& other) noexcept;
        Seat& operator=(Seat&&) = delete;
        ~Seat();

        /// Says that `socket` waits for a request, until the guard goes, and how long it may wait. The server may
        /// interrupt it meanwhile when it needs the place. Contends with no other connection.
        class Wait;
        [[nodiscard]] Wait wait(const Socket& socket);

        /// Waits until `deadline` for a turn to handle a request with a large body; nothing when none came.
        [[nodiscard]] std::optional<Turn> wait_for_turn(SteadyTime deadline);

    private:
        friend class Seats;
        Seat(Seats* seats, std::optional<std::string> client, std::size_t slot)
            : seats_(seats), client_(std::move(client)), slot_(slot) {}

        Seats* seats_;
        /// None for a proxy, which is not counted by its address.
        std::optional<std::string> client_;
        std::size_t slot_;
    };

    /// One of the turns of `bulk_requests`, given back when destroyed or once `bulk_turn_time` has passed.
    class Turn {
    public:
        Turn(Turn&& other) noexcept
            : seats_(std::exchange(other.seats_, nullptr)), index_(other.index_), id_(other.id_) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        friend class Seat;
        Turn(Seats* seats, std::size_t index, std::uint64_t id) : seats_(seats), index_(index), id_(id) {}

        Seats* seats_;
        std::size_t index_;
        std::uint64_t id_;
    };

    explicit Seats(Limits limits);

    /// A place for a client at `peer`, or nothing when the server or that client has no more. When places are
    /// short, it first interrupts the connections that have waited too long, so that a client who is refused can
    /// have a place again as soon as they have gone.
    [[nodiscard]] std::optional<Seat> take(const std::string& peer);

    [[nodiscard]] const Limits& limits() const { return limits_; }

private:
    /// Where a place's connection says that it waits for a request. Each has a lock of its own, which only the
    /// search for long waits shares, so that a connection's wait before each request holds up nobody.
    struct Slot {
        std::mutex mutex;
        const Socket* socket = nullptr;
        SteadyTime since;
    };
    using ClientCounts = std::map<std::string, std::size_t, std::less<>>;
    /// A turn, free once it has ended.
    struct TurnSlot {
        SteadyTime ends;
        /// Who has it, so that a holder whose turn has passed to another does not end it.
        std::uint64_t holder = 0;
    };

    [[nodiscard]] bool crowded(std::size_t taken) const;
    [[nodiscard]] std::size_t turn_count() const { return std::max<std::size_t>(limits_.bulk_requests, 1); }
    void close_long_waits(SteadyTime now);
    void give_back(const Seat& seat);

    Limits limits_;
    const std::unique_ptr<Slot[]> slots_;

    // Every connection takes this lock as it comes and as it goes. Nothing under it calls the allocator, which may
    // keep a thread waiting for a while when the server is busy, and every other connection with it.
    std::mutex mutex_;
    // Written under the lock; read without it to tell how long a connection may wait.
    std::atomic<std::size_t> taken_ = 0;
    /// As many as places, so that giving one back never has to grow it.
    std::vector<std::size_t> free_slots_;
    ClientCounts by_client_;

    std::mutex turns_mutex_;
    std::condition_variable turn_given_back_;
    const std::unique_ptr<TurnSlot[]> turns_;
    std::uint64_t next_turn_holder_ = 1;
};

class Seats::Seat::Wait {
public:
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;
    ~Wait();

    /// Until when the connection may wait; nothing when the usual idle time applies.
    [[nodiscard]] std::optional<SteadyTime> deadline() const { return deadline_; }

private:
    friend class Seat;
    Wait(Slot& slot, std::optional<SteadyTime> deadline) : slot_(slot), deadline_(deadline) {}

    Slot& slot_;
    std::optional<SteadyTime> deadline_;
};

}  // namespace kova::http
