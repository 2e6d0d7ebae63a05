#include "platform/redis.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "platform/descriptor.hpp"
#include "support/redis_server.hpp"

namespace kova::redis {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator, which takes the place of glibc's, counts for itself.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

/// What the whole process holds of the heap, hiredis's own blocks included.
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The reader would allocate an array whole from its header alone, so every array of one reply counts.
TEST(RedisClient, RefusesAReplyOfMoreElementsThanAnyStoredValueHolds) {
    const RedisServer server;
    const Client client(Address::parse(server.url()).value());
    constexpr std::size_t most = std::size_t{1} << 20;
    Command push{"RPUSH", "long"};
    push.resize(push.size() + most + 1, "x");
    ASSERT_TRUE(client.call(push));

    const auto within = client.call({"LRANGE", "long", "0", std::to_string(most - 1)});
    ASSERT_TRUE(within);
    EXPECT_EQ(within->elements.size(), most);

    const auto whole = client.call({"LRANGE", "long", "0", "-1"});
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error(), "reply of too many elements");

    const std::string half = std::to_string(most / 2);
    EXPECT_FALSE(client.transaction({{"LRANGE", "long", "0", half}, {"LRANGE", "long", "0", half}}));
    EXPECT_EQ(client.call({"LLEN", "long"}).value().integer, static_cast<std::int64_t>(most + 1));
}

/// A server on loopback that answers the first command of its first connection with `reply`, and then says nothing
/// more until the client goes.
class ForgedServer {
public:
    explicit ForgedServer(std::string reply) : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
        socklen_t length = sizeof address;
        if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::listen(listener_.get(), 1) != 0) {
            throw std::runtime_error("no loopback port for the forged server");
        }
        port_ = ntohs(address.sin_port);
        serving_ = std::jthread([this, reply = std::move(reply)] { serve(reply); });
    }
    ForgedServer(const ForgedServer&) = delete;
    ForgedServer& operator=(const ForgedServer&) = delete;
    // Wakes an `accept` that is still waiting for a client that never came.
    ~ForgedServer() { ::shutdown(listener_.get(), SHUT_RDWR); }

    [[nodiscard]] std::uint16_t port() const { return port_; }

private:
    void serve(const std::string& reply) const {
        const Descriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection) return;
        // A ceiling for a client that would neither finish its command nor go.
        const timeval patience{.tv_sec = 30, .tv_usec = 0};
        ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        std::string command;
        char chunk[512];
        ssize_t count = 0;
        while (!command.ends_with("\r\n-1\r\n") && (count = ::recv(connection.get(), chunk, sizeof chunk, 0)) > 0)
            command.append(chunk, static_cast<std::size_t>(count));
        ::send(connection.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
        while (::recv(connection.get(), chunk, sizeof chunk, 0) > 0) {
        }
    }

    Descriptor listener_;
    std::uint16_t port_ = 0;
    std::jthread serving_;
};

// The header alone announces an array of 2.4 GB. A reader that took it and refused the reply only once it was whole
// would hold it for as long as the server keeps quiet, so the refusal must come before anything is allocated.
TEST(RedisClient, RefusesAForgedArrayHeaderBeforeAllocatingTheArray) {
    const ForgedServer server("*300000000\r\n");
    const Client client(Address{.host = "127.0.0.1", .port = server.port()});
    const std::size_t before = heap_in_use();
    std::size_t most = before;
    auto reply = std::async(std::launch::async, [&client] { return client.call({"LRANGE", "forged", "0", "-1"}); });
    while (reply.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        most = std::max(most, heap_in_use());
    const Result refused = reply.get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "reply of too many elements");
    EXPECT_LT(most, before + (std::size_t{64} << 20)) << "in use before " << before << ", at most " << most;
}

// A connection waits in the pool between calls: were it to keep the buffer of the large value that it read last, a
// shared host's pool would hold megabytes per connection, and more of them the longer it runs.
TEST(RedisClient, KeepsNoLargeBufferOnAnIdleConnection) {
    const RedisServer server;
    const Client client(Address::parse(server.url()).value());
    constexpr std::size_t value_bytes = std::size_t{4} << 20;
    ASSERT_TRUE(client.call({"SET", "large", std::string(value_bytes, 'x')}));
    ASSERT_TRUE(client.call({"SET", "small", "x"}));

    const std::size_t before = heap_in_use();
    EXPECT_EQ(client.call({"GET", "large"}).value().text->size(), value_bytes);
    const std::size_t after = heap_in_use();
    EXPECT_LT(after, before + value_bytes / 16) << "in use before " << before << ", after " << after;
    EXPECT_EQ(client.call({"GET", "small"}).value().text, "x");
}

}  // namespace
}  // namespace kova::redis
