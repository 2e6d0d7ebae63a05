#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/descriptor.hpp"
#include "platform/time.hpp"

namespace kova::http {

/// One end of a TCP connection, on which nothing waits for ever.
class Socket {
public:
    enum class Failure : std::uint8_t { closed, timed_out };
    /// How many bytes were moved, which is at least one.
    using Moved = std::expected<std::size_t, Failure>;

    Socket(Descriptor descriptor, std::string peer, std::chrono::milliseconds idle_limit);

    /// The IP address of the other end.
    [[nodiscard]] const std::string& peer() const { return peer_; }

    /// Waits as long as the idle limit allows. That takes one system call where a deadline takes two.
    [[nodiscard]] Moved receive(std::span<char> into);
    [[nodiscard]] Moved receive(std::span<char> into, SteadyTime deadline);
    /// Sends as much of `first` and then `second` as there is room for.
    [[nodiscard]] Moved send(std::string_view first, std::string_view second, SteadyTime deadline);

    void finish_sending();
    /// Makes every call fail, those that are waiting included. Any thread may call this one.
    void interrupt() const;

private:
    [[nodiscard]] bool wait_for(short event, SteadyTime deadline) const;

    Descriptor descriptor_;
    std::string peer_;
};

/// A TCP port that takes connections.
class Listener {
public:
    /// `address` is a host and a port, as in "127.0.0.1:3000" or "[::1]:3000"; port 0 takes a free one. The error is
    /// the system's reason.
    [[nodiscard]] static std::expected<Listener, std::string> open(std::string_view address);
    /// On 127.0.0.1, at `preferred_port` when it can be had and at a free one otherwise.
    [[nodiscard]] static std::expected<Listener, std::string> on_loopback(std::uint16_t preferred_port = 0);

    /// In the form that `open` takes, with the port that was bound.
    [[nodiscard]] const std::string& address() const { return address_; }
    [[nodiscard]] std::uint16_t port() const { return port_; }

    /// Waits for a client. Empty once interrupted; throws `std::system_error` when the system is short of something.
    [[nodiscard]] std::optional<Socket> accept(std::chrono::milliseconds idle_limit) const;
    /// Closes the port. Any thread may call.
    void interrupt() const;

private:
    explicit Listener(Descriptor descriptor);

    Descriptor descriptor_;
    std::string address_;
    std::uint16_t port_ = 0;
};

}  // namespace kova::http
