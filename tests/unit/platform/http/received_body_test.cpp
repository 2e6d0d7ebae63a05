// A form may carry a password: once its handler has wiped the body, the server must hold no copy of it either.
#include <array>
#include <string_view>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/crypto.hpp"
#include "platform/http/server.hpp"
#include "support/freed_blocks.hpp"

namespace kova::http {
namespace {

// Stands in both requests below as the password. The constant itself lies in static storage, so it
// cannot turn up among the freed heap blocks.
constexpr std::string_view needle = "9QzTq4Pw";

/// Says `request`, then hears the answer to its end.
void exchange(std::uint16_t port, std::string_view request) {
    const Descriptor socket(::socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    ASSERT_EQ(::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // MSG_NOSIGNAL turns a connection closed by the server into a failed assertion instead of a
    // signal that would end the test program.
    ASSERT_EQ(::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::array<char, 512> answer{};
    // Reading goes on until the server closes, which it does because the requests ask for
    // "Connection: close".
    while (::recv(socket.get(), answer.data(), answer.size(), 0) > 0) {
    }
}

TEST(ReceivedBody, LeavesNoCopyBehindOnceTheConnectionEnds) {
    Router router;
    router.add("POST", "/login", [](Request& request) {
        auto body = request.read_body();
        if (!body) return Response(body.error());
        // The handler wipes its own copy, so whatever the watch still finds was left behind by the
        // server's buffers.
        crypto::wipe(*body);
        return Response(Status::no_content);
    });
    // In the first request the body follows its head with a known length. In the second the
    // password comes in a first chunk of hex 11, or 17, bytes, and a further 44 bytes make the
    // collected body grow, which may move it and leave the old block behind.
    const std::pair<std::string_view, std::string_view> requests[] = {
        {"whole",
         "POST /login HTTP/1.1\r\nConnection: close\r\nContent-Length: 31\r\n\r\nusername=demo&password=9QzTq4Pw"},
        {"in chunks",
         "POST /login HTTP/1.1\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n"
         "11\r\npassword=9QzTq4Pw\r\n2c\r\n&username=demo&and=some+more+to+make+it+grow\r\n0\r\n\r\n"},
    };
    for (const auto& [name, request] : requests) {
        // The watch starts before the server and outlives it, so blocks freed while the server
        // shuts down are examined too.
        const FreedBlockWatch watch(needle);
        {
            const Server server(Listener::on_loopback().value(), router);
            exchange(server.listener().port(), request);
        }
        // Guards against an empty success: with no block seen, finding no needle would prove
        // nothing.
        EXPECT_GT(watch.blocks_freed(), 0U) << name;
        EXPECT_EQ(watch.blocks_holding_needle(), 0U) << name;
    }
}

}  // namespace
}  // namespace kova::http
