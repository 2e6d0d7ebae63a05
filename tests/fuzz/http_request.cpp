// What a browser or anything else on the line sends the server: request lines, header fields and bodies, one request
// after another on one connection.
#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/socket.h>

#include "platform/descriptor.hpp"
#include "platform/http/connection.hpp"
#include "platform/http/router.hpp"
#include "platform/http/seats.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace kova::fuzz {
namespace {

using namespace std::chrono_literals;

http::Response echo(http::Request& request) {
    const http::Body body = request.read_body();
    if (!body) return body.error();
    std::string summary = request.method + ' ' + request.path + '?' + request.query + ' ' + request.media_type();
    for (const auto& [name, value] : request.headers) summary += name + ':' + value;
    return {http::Status::ok, "text/plain", summary + *body};
}

const http::Router& router() {
    static const http::Router routes = [] {
        http::Router built;
        built.add("GET", "/", echo);
        built.add("POST", "/api/{name}", echo, 64);
        built.add(http::any_method, "/any/{name}/x", echo);
        return built;
    }();
    return routes;
}

// The other end of the connection: sends the input, then reads the answers until the server closes.
void serve(std::string_view input) {
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) throw std::runtime_error("socketpair");
    const Descriptor client(ends[0]);
    std::jthread reader([&client] {
        std::array<char, 4096> answer{};
        while (recv(client.get(), answer.data(), answer.size(), 0) > 0) {
        }
    });
    while (!input.empty()) {
        const ssize_t sent = send(client.get(), input.data(), input.size(), MSG_NOSIGNAL);
        if (sent <= 0) break;
        input.remove_prefix(static_cast<std::size_t>(sent));
    }
    shutdown(client.get(), SHUT_WR);
    const http::Limits limits{.head_bytes = 2048, .idle_time = 2s, .head_time = 2s, .stall_time = 2s};
    http::Seats seats(limits);
    auto seat = seats.take("192.0.2.1");
    http::serve_connection(
        http::Socket(Descriptor(ends[1]), "192.0.2.1", limits.idle_time), *seat,
        [](http::Request& request) { return router()(request); }, limits);
}

}  // namespace
}  // namespace kova::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kova::fuzz::serve(kova::fuzz::as_text(data, size));
    return 0;
}
