// What a web server answers to the outgoing client, head and body, as it comes off the socket: the status line, the
// headers that the client reads, a redirect that stays on this server, cookies, the body's coding and its charset.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <tuple>

#include <fmt/core.h>

#include "platform/http/client.hpp"
#include "platform/http/cookie_jar.hpp"
#include "tests/fuzz/fuzz_input.hpp"
#include "tests/fuzz/loopback_peer.hpp"

namespace kova::fuzz {
namespace {

struct Exchange {
    LoopbackPeer peer{"\r\n\r\n"};
    std::string origin = fmt::format("http://127.0.0.1:{}", peer.port());
    http::Client client{[] {
                            // Nothing here may leave the machine.
                            ::setenv("no_proxy", "*", 1);
                            return http::make_transport();
                        }(),
                        {.user_agent = "kova-fuzz",
                         .redirects = {.limit = 2, .allows = [this](const Url& to) { return to.origin() == origin; }},
                         .timeout = std::chrono::seconds(1)}};
};

}  // namespace
}  // namespace kova::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    static fuzz::Exchange exchange;
    exchange.peer.answer_with(fuzz::as_text(data, size));
    http::CookieJar cookies;
    const auto reply =
        exchange.client.send({.url = exchange.origin + "/page", .max_body_bytes = 64 * 1024, .cookies = &cookies});
    if (!reply) return 0;
    if (reply->body.size() > 64 * 1024) throw std::logic_error("a body past its cap");
    if (reply->url.origin() != exchange.origin) throw std::logic_error("a redirect left the server");
    std::ignore = reply->text();
    std::ignore = cookies.header_for(reply->url);
    return 0;
}
