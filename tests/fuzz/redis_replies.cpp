// What a Redis server replies, as it comes off the socket, to one command and to a transaction.
#include <cstdint>
#include <tuple>

#include "platform/redis.hpp"
#include "tests/fuzz/fuzz_input.hpp"
#include "tests/fuzz/loopback_peer.hpp"

namespace kova::fuzz {
namespace {

struct Server {
    // Every command that the client sends ends in the value "end".
    LoopbackPeer peer{"$3\r\nend\r\n"};
    redis::Client client{redis::Address{.host = "127.0.0.1", .port = peer.port()}};
};

}  // namespace
}  // namespace kova::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    static fuzz::Server server;
    server.peer.answer_with(fuzz::as_text(data, size));
    std::ignore = server.client.call({"GET", "end"});
    std::ignore = server.client.transaction({{"INCR", "end"}, {"EXPIRE", "count", "end"}});
    return 0;
}
