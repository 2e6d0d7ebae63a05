/*
 * Wraps TCP sockets so that callers see bytes moved, a timeout or a closed connection instead of
 * errno. A Listener resolves and binds an address, and accept() hands out Sockets that carry the
 * peer's address and an idle limit. A receive blocks up to that limit, or first waits in poll()
 * for a deadline; a send does its waiting in poll() alone. Another thread can interrupt either
 * kind by shutting it down, which ends a blocked call but leaves the descriptor open.
 */
#include "platform/http/socket.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>

#include <fmt/core.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include "platform/text.hpp"

namespace kova::http {
namespace {

std::string last_error() {
    return std::generic_category().message(errno);
}

template <class Value>
void set_option(const Descriptor& socket, int level, int option, const Value& value) {
    ::setsockopt(socket.get(), level, option, &value, sizeof value);
}

// Room for an address that the system fills in.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;

    sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }

    std::string host() {
        std::array<char, NI_MAXHOST> host{};
        ::getnameinfo(get(), size, host.data(), host.size(), nullptr, 0, NI_NUMERICHOST);
        // A link-local IPv6 address can come with its interface, as in "fe80::1%eth0"; only
        // "fe80::1" is kept.
        return std::string(text::before(host.data(), "%"));
    }

    std::uint16_t port() {
        std::array<char, NI_MAXSERV> port{};
        ::getnameinfo(get(), size, nullptr, 0, port.data(), port.size(), NI_NUMERICSERV);
        return text::parse<std::uint16_t>(port.data()).value_or(0);
    }
};

std::expected<Descriptor, std::string> listen_on(const addrinfo& address) {
    Descriptor socket(::socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) return std::unexpected(last_error());
    // Without it, a restart could not have its port back for a minute.
    set_option(socket, SOL_SOCKET, SO_REUSEADDR, 1);
    if (::bind(socket.get(), address.ai_addr, address.ai_addrlen) != 0 || ::listen(socket.get(), SOMAXCONN) != 0) {
        // The message is built before `socket` is destroyed, while errno still belongs to the
        // failed call.
        return std::unexpected(last_error());
    }
    return socket;
}

template <class Call>
Socket::Moved move_bytes(const Call& call) {
    while (true) {
        const ssize_t count = call();
        if (count > 0) return static_cast<std::size_t>(count);
        if (count < 0 && errno == EINTR) continue;
        // EAGAIN means that the receive timeout has passed or that the send buffer is full. A
        // count of 0 is the peer's end of stream, but moving no bytes gives 0 too, so callers must
        // not pass empty buffers.
        return std::unexpected(count < 0 && errno == EAGAIN ? Socket::Failure::timed_out : Socket::Failure::closed);
    }
}

bool must_wait(const Socket::Moved& moved) {
    return !moved && moved.error() == Socket::Failure::timed_out;
}

iovec piece(std::string_view bytes) {
    // iovec has no const form; sendmsg() only reads through it.
    return {.iov_base = const_cast<char*>(bytes.data()), .iov_len = bytes.size()};
}

}  // namespace

Socket::Socket(Descriptor descriptor, std::string peer, std::chrono::milliseconds idle_limit)
    : descriptor_(std::move(descriptor)), peer_(std::move(peer)) {
    set_option(descriptor_, IPPROTO_TCP, TCP_NODELAY, 1);
    // A limit of 1500 ms becomes 1 s and 500000 us. Zero would switch the timeout off.
    set_option(descriptor_, SOL_SOCKET, SO_RCVTIMEO,
               timeval{.tv_sec = idle_limit / 1s, .tv_usec = (idle_limit % 1s) / 1us});
}

Socket::Moved Socket::receive(std::span<char> into) {
    return move_bytes([&] { return ::recv(descriptor_.get(), into.data(), into.size(), 0); });
}

Socket::Moved Socket::receive(std::span<char> into, SteadyTime deadline) {
    // A close or an interrupt also ends this wait, and the receive below then reports it.
    if (!wait_for(POLLIN, deadline)) return std::unexpected(Failure::timed_out);
    return receive(into);
}

// May send only a part; the count runs over both pieces in order, and the caller must go on from
// there.
Socket::Moved Socket::send(std::string_view first, std::string_view second, SteadyTime deadline) {
    std::array pieces{piece(first), piece(second)};
    const msghdr message{.msg_iov = pieces.data(), .msg_iovlen = pieces.size()};
    while (true) {
        // MSG_DONTWAIT leaves the waiting to wait_for(), which knows the deadline. MSG_NOSIGNAL
        // gives an error instead of SIGPIPE when the peer has gone.
        const Moved sent =
            move_bytes([&] { return ::sendmsg(descriptor_.get(), &message, MSG_DONTWAIT | MSG_NOSIGNAL); });
        if (!must_wait(sent) || !wait_for(POLLOUT, deadline)) return sent;
    }
}

// The peer sees the end of the stream, while its own bytes can still be received.
void Socket::finish_sending() {
    ::shutdown(descriptor_.get(), SHUT_WR);
}

void Socket::interrupt() const {
    ::shutdown(descriptor_.get(), SHUT_RDWR);
}

bool Socket::wait_for(short event, SteadyTime deadline) const {
    pollfd watched{.fd = descriptor_.get(), .events = event};
    while (true) {
        // Past the deadline, what is here already is still taken.
        const auto left =
            std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        // The time left is rounded up, as 0.4 ms would otherwise become 0 and end the wait early.
        // It is worked out again after a signal, so signals do not lengthen the wait.
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready >= 0 || errno != EINTR) return ready > 0;
    }
}

Listener::Listener(Descriptor descriptor) : descriptor_(std::move(descriptor)) {
    SocketAddress bound;
    ::getsockname(descriptor_.get(), bound.get(), &bound.size);
    // Asked of the system, which picks the port itself when the address says 0.
    port_ = bound.port();
    address_ = bound.storage.ss_family == AF_INET6 ? fmt::format("[{}]:{}", bound.host(), port_)
                                                   : fmt::format("{}:{}", bound.host(), port_);
}

std::expected<Listener, std::string> Listener::open(std::string_view address) {
    // Split at the last colon, so "[::1]:8080" gives "[::1]" and "8080"; the brackets come off
    // below.
    const auto halves = text::rsplit_once(address, ":");
    if (!halves || !text::parse<std::uint16_t>(halves->after)) return std::unexpected("invalid socket address");

    const std::string host(text::trim(halves->before, "[]"));
    const std::string port(halves->after);
    const addrinfo hints{.ai_flags = AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        return std::unexpected("could not resolve to any address");
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

    // A host may have several addresses: the first that can be listened on wins, and if none can,
    // the last one's error is returned.
    for (const addrinfo* candidate = addresses.get();; candidate = candidate->ai_next) {
        auto socket = listen_on(*candidate);
        if (socket) return Listener(std::move(*socket));
        if (candidate->ai_next == nullptr) return std::unexpected(socket.error());
    }
}

std::expected<Listener, std::string> Listener::on_loopback(std::uint16_t preferred_port) {
    auto listener = open(fmt::format("127.0.0.1:{}", preferred_port));
    // Any failure, such as a port in use, leads to another try with the default port, unless port
    // 0 has just failed.
    if (!listener && preferred_port != 0) return on_loopback();
    return listener;
}

std::optional<Socket> Listener::accept(std::chrono::milliseconds idle_limit) const {
    while (true) {
        // Made anew for each try, as accept4() overwrites the size.
        SocketAddress peer;
        Descriptor socket(::accept4(descriptor_.get(), peer.get(), &peer.size, SOCK_CLOEXEC));
        if (socket) return Socket(std::move(socket), peer.host(), idle_limit);
        // On Linux, this is what accept4() gives once interrupt() has shut the listening socket
        // down.
        if (errno == EINVAL) return std::nullopt;
        if (errno != EINTR && errno != ECONNABORTED) throw std::system_error(errno, std::generic_category());
    }
}

void Listener::interrupt() const {
    ::shutdown(descriptor_.get(), SHUT_RDWR);
}

}  // namespace kova::http
