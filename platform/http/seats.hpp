#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/http/limits.hpp"
#include "platform/http/socket.hpp"
#include "platform/time.hpp"

namespace kova::http {

/// The places of a server's connections: `connections` in all, and `connections_per_client` for each address but
/// those of `proxies`. Any thread may call.
class Seats {
public:
    /// Holds one place until destroyed. Belongs to its connection's thread.
    class Seat {
    public:
        Seat(Seat&& other) noexcept;
        Seat& operator=(Seat&&) = delete;
        ~Seat();

        /// Says that `socket` waits for a request, until the guard goes, and how long it may wait. The server may
        /// interrupt it meanwhile when it needs the place.
        class Wait;
        [[nodiscard]] Wait wait(const Socket& socket);

    private:
        friend class Seats;
        Seat(Seats* seats, std::optional<std::string> client, std::uint64_t id)
            : seats_(seats), client_(std::move(client)), id_(id) {}

        Seats* seats_;
        /// None for a proxy, which is not counted by its address.
        std::optional<std::string> client_;
        std::uint64_t id_;
    };

    explicit Seats(Limits limits) : limits_(std::move(limits)) {}

    /// A place for a client at `peer`, or nothing when the server or that client has no more. When places are
    /// short, it first interrupts the connections that have waited too long, so that a client who is refused can
    /// have a place again as soon as they have gone.
    [[nodiscard]] std::optional<Seat> take(const std::string& peer);

    [[nodiscard]] const Limits& limits() const { return limits_; }

private:
    struct Waiting {
        const Socket* socket;
        SteadyTime since;
    };

    [[nodiscard]] bool crowded(std::size_t taken) const;
    void close_long_waits(SteadyTime now);
    void give_back(const Seat& seat);

    Limits limits_;
    std::mutex mutex_;
    std::size_t taken_ = 0;
    std::map<std::string, std::size_t, std::less<>> by_client_;
    std::map<std::uint64_t, Waiting> waiting_;
    std::uint64_t next_id_ = 0;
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
    Wait(const Seat& seat, std::optional<SteadyTime> deadline) : seat_(seat), deadline_(deadline) {}

    const Seat& seat_;
    std::optional<SteadyTime> deadline_;
};

}  // namespace kova::http
