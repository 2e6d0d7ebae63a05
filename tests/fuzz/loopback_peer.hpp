#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "platform/descriptor.hpp"

namespace kova::fuzz {

/// A server on loopback that answers every connection with the same bytes, once it has read a request's head, and
/// then closes it: what a peer on the network may send, for a reader that only talks to a socket.
class LoopbackPeer {
public:
    /// `request_end` ends the head of what the client sends.
    explicit LoopbackPeer(std::string request_end) : request_end_(std::move(request_end)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listener_.get(), 64);
        std::thread([this] { serve(); }).detach();
    }

    [[nodiscard]] std::uint16_t port() const { return port_; }

    void answer_with(std::string_view bytes) {
        const std::scoped_lock lock(mutex_);
        answer_.assign(bytes);
    }

private:
    void serve() {
        while (true) {
            const Descriptor connection(::accept(listener_.get(), nullptr, nullptr));
            if (!connection) continue;
            // A client that sends no whole head is answered all the same after a moment.
            const timeval wait{.tv_sec = 0, .tv_usec = 100'000};
            ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            std::string request;
            char chunk[4096];
            while (request.find(request_end_) == std::string::npos) {
                const ssize_t count = ::recv(connection.get(), chunk, sizeof chunk, 0);
                if (count <= 0) break;
                request.append(chunk, static_cast<std::size_t>(count));
            }
            std::string answer;
            {
                const std::scoped_lock lock(mutex_);
                answer = answer_;
            }
            for (std::string_view left = answer; !left.empty();) {
                const ssize_t sent = ::send(connection.get(), left.data(), left.size(), MSG_NOSIGNAL);
                if (sent <= 0) break;
                left.remove_prefix(static_cast<std::size_t>(sent));
            }
        }
    }

    std::string request_end_;
    Descriptor listener_{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::string answer_;
};

}  // namespace kova::fuzz
