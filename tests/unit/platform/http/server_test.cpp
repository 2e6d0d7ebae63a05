/*
 * Runs a real server on a loopback port and talks to it byte by byte, so that malformed, slow and
 * pipelined input can be sent just as written. The fixture registers common routes, a test adds
 * its own and then calls start() with the limits it needs, and RawClient objects connect to the
 * port the server was given. Handlers that must be caught in the middle are held with latches or
 * semaphores on the test's stack. Replacing or resetting the server ends it, which some tests use
 * to observe the shutdown.
 */
#include "platform/http/server.hpp"

#include <array>
#include <atomic>
#include <latch>
#include <list>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <fmt/core.h>
#include <gmock/gmock.h>
#include <sys/socket.h>

#include "support/captured_log.hpp"

namespace kova::http {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

/// A client that says exactly what it is told to.
class RawClient {
public:
    explicit RawClient(std::uint16_t port) : socket_(connect(port), "", 30s) {}

    RawClient& say(std::string_view bytes) {
        while (!bytes.empty()) {
            // A send may take only some of the bytes, hence the loop. A failed one counts as
            // having taken the rest, which ends the loop: a server may well refuse and close
            // before it has read everything, and what it answered is judged by hear().
            bytes.remove_prefix(socket_.send(bytes, {}, std::chrono::steady_clock::now() + 30s).value_or(bytes.size()));
        }
        return *this;
    }

    /// What comes until it holds `mark`; without one, until the server closes.
    std::string hear(std::string_view mark = {}) {
        std::string heard;
        std::array<char, 4096> piece{};
        // Whole pieces are appended, so the result may run on past the mark. Such bytes are not
        // kept for the next call.
        while (mark.empty() || !heard.contains(mark)) {
            const auto count = socket_.receive(piece);
            if (!count) {
                // A timeout or another failure is reported together with what had arrived, so a
                // silent server does not pass for one that closed.
                EXPECT_EQ(count.error(), Socket::Failure::closed) << "after " << heard;
                break;
            }
            heard.append(piece.data(), *count);
        }
        return heard;
    }

    std::string last_words(std::string_view bytes) {
        // Closes only the sending side: the server sees the end of the input, while its answers
        // can still be read.
        say(bytes).socket_.finish_sending();
        return hear();
    }

private:
    static Descriptor connect(std::uint16_t port) {
        Descriptor socket(::socket(AF_INET, SOCK_STREAM, 0));
        const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
        // EXPECT instead of ASSERT, because ASSERT returns without a value and so cannot stand in
        // a function that returns one.
        EXPECT_EQ(::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return socket;
    }

    Socket socket_;
};

Response plain(std::string body) {
    return {Status::ok, "text/plain", std::move(body)};
}

Response echo_body(Request& request) {
    auto body = request.read_body();
    // The brackets make an empty or shortened body visible. A failed read is answered with its own
    // error, such as 413 or 408.
    return body ? plain("<" + *body + ">") : body.error();
}

class HttpServer : public testing::Test {
protected:
    HttpServer() {
        // This handler leaves the body unread, which lets the tests see what the server does with
        // the remainder.
        router.add(any_method, "/",
                   [](Request& request) { return plain(request.scheme + "|" + request.query + "|" + request.peer); });
        // The two echo routes differ in their limit: 10 bytes here, so that 11 are already too
        // many, and 8 MiB for uploads.
        router.add("POST", "/echo", echo_body, 10);
        router.add("POST", "/upload", echo_body, 8 << 20);
    }

    // Calling this again destroys the running server before the next one is built, and the new one
    // may listen on another port.
    void start(Limits limits = {}) { server.emplace(Listener::on_loopback().value(), router, limits); }
    RawClient client() { return RawClient(server->listener().port()); }
    std::string ask(std::string_view request) { return client().last_words(request); }

    // Declared before the server and therefore destroyed after it, so the routes are still there
    // while the server shuts down.
    Router router;
    std::optional<Server> server;
};

constexpr std::string_view get_root = "GET / HTTP/1.1\r\n\r\n";

TEST_F(HttpServer, AnswersPipelinedRequestsInOrderOnOneConnection) {
    start();
    // The second request carries a body of 18 bytes that reads like a request itself. It must be
    // skipped, not answered. The chunks "t" and "wo" join to "two", and the request after
    // "Connection: close" gets no answer.
    const std::string heard =
        ask("POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\none"
            "POST /?ignored HTTP/1.1\r\nContent-Length: 18\r\n\r\nGET / HTTP/1.1\r\n\r\n"
            "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nt\r\n2;x=y\r\nwo\r\n0\r\nLate: 1\r\n\r\n"
            "HEAD /?head HTTP/1.1\r\n\r\n"
            "GET HTTPS://kova.example?a=b HTTP/1.1\r\nConnection: close\r\n\r\n"
            "GET /?unheard HTTP/1.1\r\n\r\n");
    EXPECT_THAT(heard, testing::MatchesRegex("HTTP/1.1 200 OK[^|]*<one>[^|]*\\|ignored\\|127.0.0.1[^|]*<two>[^|]*"
                                             "content-length: 15\r\n\r\nHTTP[^|]*close[^|]*https\\|a=b\\|127.0.0.1"));
}

TEST_F(HttpServer, RefusesWhatIsNotSoundHttpAndGoesOn) {
    start();
    std::string many_fields;
    while (many_fields.size() < 100'000) many_fields += "A: b\r\n";
    const std::string chunked = "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    // An oversized head is a 431 whether one long target, one long value or many short fields fill
    // it. The chunks of 6 and 5 bytes are each below the limit of 10 but not together. With three
    // million bytes the client sends everything before it listens, so the refusal must still be
    // readable after that.
    const std::pair<std::string, std::string_view> cases[] = {
        {"\x16\x03\x01 hello\r\n\r\n", "400"},
        {"GET / HTTP/9.9\r\n\r\n", "400"},
        {"GET nowhere HTTP/1.1\r\n\r\n", "400"},
        {"GET /\xC3\x28 HTTP/1.1\r\n\r\n", "400"},
        {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", "400"},
        {"GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", "400"},
        {"GET / HTTP/1.1\r\nA:\r\n\tfolded\r\n\r\n", "400"},
        {"GET / HTTP/1.1\r\nA: b\r\n \r\n\r\n", "400"},
        {"GET / HTTP/1.1\r\nCut: short", "400"},
        {"GET /" + std::string(100'000, 'a') + " HTTP/1.1\r\n\r\n", "431"},
        {"GET / HTTP/1.1\r\nA: " + std::string(100'000, 'b') + "\r\n\r\n", "431"},
        {"GET / HTTP/1.1\r\n" + many_fields + "\r\n", "431"},
        {"POST /echo HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "400"},
        {"POST /echo HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", "400"},
        {"POST /echo HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "400"},
        {"POST /echo HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "400"},
        {"POST /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", "400"},
        {"POST /echo HTTP/1.1\r\nContent-Length: 11\r\n\r\n", "413"},
        {"POST /echo HTTP/1.1\r\nContent-Length: 3000000\r\n\r\n" + std::string(3'000'000, 'x'), "413"},
        {chunked + "6\r\nabcdef\r\n5\r\nghijk\r\n0\r\n\r\n", "413"},
        {chunked + "zz\r\n", "400"},
        {chunked + "1;" + std::string(100'000, 'x'), "400"},
    };
    for (const auto& [request, status] : cases) {
        // Twelve characters hold exactly "HTTP/1.1 " and the status. Each case has its own
        // connection, so one refusal cannot disturb the next.
        EXPECT_EQ(ask(request).substr(0, 12), "HTTP/1.1 " + std::string(status)) << request.substr(0, 80);
    }
    EXPECT_THAT(ask(get_root), StartsWith("HTTP/1.1 200"));
}

TEST_F(HttpServer, KeepsTheBlanksAfterAValueForWhoeverWantsItAsSent) {
    // get() strips blanks on both sides, while get_as_sent() keeps those after the value. Blanks
    // before it are dropped in both, and a value of nothing but blanks is empty in both.
    router.add("GET", "/authorization", [](Request& request) {
        return plain(fmt::format("[{}][{}]", request.headers.get("authorization").value_or("-"),
                                 request.headers.get_as_sent("authorization").value_or("-")));
    });
    start();
    EXPECT_THAT(ask("GET /authorization HTTP/1.1\r\nAuthorization: \t Bearer x \t\r\n\r\n"),
                EndsWith("[Bearer x][Bearer x \t]"));
    EXPECT_THAT(ask("GET /authorization HTTP/1.1\r\nAuthorization:Bearer x\r\n\r\n"), EndsWith("[Bearer x][Bearer x]"));
    EXPECT_THAT(ask("GET /authorization HTTP/1.1\r\nAuthorization: \r\n\r\n"), EndsWith("[][]"));
    EXPECT_THAT(ask("GET /authorization HTTP/1.1\r\nAuthorization:\r\n\r\n"), EndsWith("[][]"));
}

TEST_F(HttpServer, NeverReadsTheRestOfARefusedBodyAsARequest) {
    start();
    RawClient sender = client();
    // The 404 comes without waiting for the announced 18 bytes. The connection can then not be
    // reused, because the server could not tell the late body from a new request.
    EXPECT_THAT(sender.say("POST /nowhere HTTP/1.1\r\nContent-Length: 18\r\n\r\n").hear("\r\n\r\n"),
                AllOf(StartsWith("HTTP/1.1 404"), HasSubstr("connection: close")));
    // get_root is exactly 18 bytes long, so it is the missing body, and an answer to it would mean
    // that the server had taken it for a request.
    EXPECT_EQ(sender.last_words(get_root), "");
}

TEST_F(HttpServer, AsksForABodyOnlyWhenItWillBeRead) {
    start();
    const std::string large(5'000'000, 'x');
    RawClient sender = client();
    sender.say("POST /upload HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5000000\r\n\r\n");
    // The interim reply must arrive before a single byte of the body is sent, for a client may
    // hold the body back until then.
    EXPECT_EQ(sender.hear("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    EXPECT_TRUE(sender.last_words(large).ends_with("\r\n\r\n<" + large + ">"));

    // Eleven bytes exceed the limit of 10, so the refusal has to be the first thing heard, with no
    // invitation to send before it.
    EXPECT_THAT(ask("POST /echo HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 11\r\n\r\n"),
                StartsWith("HTTP/1.1 413"));
}

TEST_F(HttpServer, LetsGoOfClientsThatStall) {
    start({.head_time = 20ms, .stall_time = 20ms});
    // An unfinished head and an unfinished body are both answered with 408. A connection on which
    // no request was begun is closed without a word, as the last case shows.
    EXPECT_THAT(client().say("GET / HT").hear(), StartsWith("HTTP/1.1 408"));
    EXPECT_THAT(client().say("POST /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nab").hear(), HasSubstr("HTTP/1.1 408"));
    start({.idle_time = 20ms});
    EXPECT_EQ(client().hear(), "");
}

TEST_F(HttpServer, AStreamRunsToItsEndWhenItsClientLeavesOrStopsReading) {
    std::counting_semaphore<> may_go_on(0);
    std::counting_semaphore<> ended(0);
    router.add("GET", "/stream", [&](Request&) {
        Response response;
        response.stream = [&](const SendPiece& send) {
            send("first");
            // Holds the stream after its first piece until the test allows more, by which time the
            // first client has gone.
            may_go_on.acquire();
            // Sixty-four pieces of 1 MiB are far more than a connection holds for a client that
            // does not read, so sending stalls. The stream's function must get through its loop
            // all the same and reach the release.
            for (int piece = 0; piece < 64; ++piece) send(std::string(1 << 20, 'x'));
            ended.release();
        };
        return response;
    });
    start({.stall_time = 20ms});
    const std::string_view request = "GET /stream HTTP/1.1\r\n\r\n";

    // The client is a temporary and disconnects at the end of this statement, while its stream
    // still waits for permission.
    EXPECT_THAT(client().say(request).hear("first\r\n"), EndsWith("chunked\r\n\r\n5\r\nfirst\r\n"));
    RawClient deaf = client();
    deaf.say(request);
    may_go_on.release(2);
    // One release from each stream: the one whose client left and the one whose client reads
    // nothing.
    EXPECT_TRUE(ended.try_acquire_for(30s) && ended.try_acquire_for(30s));
    // The stream functions refer to the semaphores on this stack, so the server has to end before
    // those are destroyed.
    server.reset();
}

TEST_F(HttpServer, FramesAStreamAsItsClientUnderstands) {
    router.add("GET", "/stream", [](Request&) {
        Response response;
        response.stream = [](const SendPiece& send) {
            // The empty piece must not be sent as a chunk, since a chunk of size zero marks the
            // end of the body.
            for (const char* piece : {"0123456789", "", "end"}) send(piece);
        };
        return response;
    });
    start();
    // Chunk sizes are hexadecimal, so ten bytes are announced as "a". HTTP/1.0 knows no chunks, so
    // there the bytes go out bare and closing the connection marks their end. HEAD gets the header
    // fields alone.
    EXPECT_THAT(ask("GET /stream HTTP/1.1\r\n\r\n"), EndsWith("\r\n\r\na\r\n0123456789\r\n3\r\nend\r\n0\r\n\r\n"));
    EXPECT_THAT(ask("GET /stream HTTP/1.0\r\n\r\n"), EndsWith("close\r\n\r\n0123456789end"));
    EXPECT_THAT(ask("HEAD /stream HTTP/1.1\r\n\r\n"), EndsWith("chunked\r\n\r\n"));
}

TEST_F(HttpServer, ContainsAFaultyHandler) {
    const CapturedLog log;
    router.add("GET", "/throws", [](Request&) -> Response { throw std::runtime_error("out of luck"); });
    // A line break in a header value would let it add a field of its own to the response.
    router.add("GET", "/splits", [](Request&) { return Response().with_header("location", "/\r\nset-cookie: a=b"); });
    start();

    // Both requests share a connection, so the second answer also shows that the exception cost
    // neither the connection nor the server.
    EXPECT_THAT(ask("GET /throws HTTP/1.1\r\n\r\nGET /splits HTTP/1.1\r\n\r\n"),
                AllOf(StartsWith("HTTP/1.1 500"), HasSubstr("HTTP/1.1 200"), Not(HasSubstr("set-cookie"))));
    EXPECT_THAT(log.text(), HasSubstr("out of luck"));
}

TEST_F(HttpServer, BlockedHandlersHoldUpNobodyAndEndWithTheServer) {
    constexpr int blocked_count = 50;
    std::latch blocked(blocked_count);
    std::atomic<int> woken = 0;
    router.add("GET", "/block", [&](Request&) {
        blocked.count_down();
        // The sleep reports false when it was cut short, so the counter tells how many handlers
        // were woken by the shutdown and not by the hour passing.
        if (!SystemClock().sleep_for(1h)) ++woken;
        return Response();
    });
    start();
    std::list<RawClient> waiting;
    for (int index = 0; index < blocked_count; ++index)
        waiting.emplace_back(client()).say("GET /block HTTP/1.1\r\n\r\n");
    // Only when all fifty handlers are blocked does the next request prove that they hold nobody
    // up.
    blocked.wait();

    RawClient idle = client();
    EXPECT_THAT(idle.say(get_root).hear("127.0.0.1"), StartsWith("HTTP/1.1 200"));
    // Must return only after the handlers have ended: the counter is read right after it, and the
    // handlers refer to locals of this test.
    server.reset();
    EXPECT_EQ(woken, blocked_count);
    EXPECT_EQ(idle.hear(), "");
}

TEST_F(HttpServer, HandlesAsManyLargeBodiesAtOnceAsItHasTurns) {
    std::latch arrived(1);
    std::latch release(1);
    router.add(
        "POST", "/hold",
        [&](Request& request) {
            auto body = request.read_body();
            if (!body) return Response(body.error());
            // Only the first request is held here. The others use the same route and must get
            // through once they have their turn.
            if (*body == "first body") {
                arrived.count_down();
                release.wait();
            }
            return plain(*body);
        },
        1 << 10);
    // One turn, for bodies of over four bytes, which waits as long as a body may stall.
    start({.stall_time = 20ms, .bulk_requests = 1, .bulk_turn_time = 1h, .bulk_body_bytes = 4});
    RawClient first = client();
    first.say("POST /hold HTTP/1.1\r\nContent-Length: 10\r\n\r\nfirst body");
    // Once the handler has the body, the only turn is taken. Sending the second request earlier
    // could let it win the turn instead.
    arrived.wait();

    const std::string_view second = "POST /hold HTTP/1.1\r\nContent-Length: 11\r\n\r\nsecond body";
    // Eleven bytes need a turn. None comes back within the 20 ms, and as a turn lasts an hour,
    // none is freed by age either.
    EXPECT_THAT(ask(second), StartsWith("HTTP/1.1 503"));
    // Exactly four bytes is not over the threshold, so this body needs no turn, and neither does a
    // request without a body.
    EXPECT_THAT(ask("POST /hold HTTP/1.1\r\nContent-Length: 4\r\n\r\nsmol"), EndsWith("\r\n\r\nsmol"));
    EXPECT_THAT(ask(get_root), StartsWith("HTTP/1.1 200"));

    release.count_down();
    EXPECT_THAT(first.hear("first body"), StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(ask(second), AllOf(StartsWith("HTTP/1.1 200"), EndsWith("\r\n\r\nsecond body")));
}

TEST_F(HttpServer, TurnsAwayClientsBeyondItsLimitUntilOneLeaves) {
    start({.connections = 1});
    RawClient first = client();
    // Hearing the answer makes sure that the first client has its place before the second one
    // connects.
    first.say(get_root).hear("127.0.0.1");
    // The refusal comes without a request having been sent: it is the connection that is turned
    // away.
    EXPECT_THAT(client().hear(), StartsWith("HTTP/1.1 503"));

    first.last_words("");
    // The server may free the place a moment after the client has seen the connection close, so
    // the test asks again until it succeeds or 30 seconds have passed.
    const SteadyTime deadline = std::chrono::steady_clock::now() + 30s;
    while (!ask(get_root).starts_with("HTTP/1.1 200")) ASSERT_LT(std::chrono::steady_clock::now(), deadline);
}

TEST_F(HttpServer, LetsOneClientTakeNoMoreThanItsShareExceptAProxy) {
    const auto hold = [this](std::list<RawClient>& held) {
        // Waits for an answer, so that the place is surely taken, and keeps the client in the list
        // so that the connection stays open.
        EXPECT_THAT(held.emplace_back(client()).say(get_root).hear("127.0.0.1"), StartsWith("HTTP/1.1 200"));
    };
    start({.connections_per_client = 2});
    std::list<RawClient> held;
    for (int index = 0; index < 2; ++index) hold(held);
    EXPECT_THAT(client().hear(), StartsWith("HTTP/1.1 503"));
    held.front().last_words("");
    held.pop_front();
    const SteadyTime deadline = std::chrono::steady_clock::now() + 30s;
    while (!ask(get_root).starts_with("HTTP/1.1 200")) ASSERT_LT(std::chrono::steady_clock::now(), deadline);

    held.clear();
    // The same address now counts as a proxy, behind which many clients may stand, so a third
    // connection is accepted despite a share of two.
    start({.connections_per_client = 2, .proxies = {IpNetwork::parse("127.0.0.0/8").value()}});
    for (int index = 0; index < 3; ++index) hold(held);
}

TEST_F(HttpServer, ClosesIdleConnectionsSoonerWhenPlacesRunShort) {
    std::latch release(1);
    std::latch arrived(1);
    router.add("GET", "/block", [&](Request&) {
        arrived.count_down();
        release.wait();
        return plain("done");
    });
    // Three of the four places taken make the server crowded; the usual idle time would outlast the test.
    start({.connections = 4, .crowded_idle_time = 0ms});
    RawClient idle = client();
    idle.say(get_root).hear("127.0.0.1");
    RawClient busy = client();
    busy.say("GET /block HTTP/1.1\r\n\r\n");
    arrived.wait();

    // Takes the third place and sends nothing. It has to stay in scope, because leaving would make
    // the server less crowded again.
    const RawClient newcomer = client();
    // The idle client has had its answer and is between requests, so its connection can be closed
    // at once. The busy one is in the middle of a request and must still get its reply.
    EXPECT_EQ(idle.hear(), "");
    release.count_down();
    EXPECT_THAT(busy.hear("done"), StartsWith("HTTP/1.1 200"));
}

TEST(HttpListener, TakesThePreferredPortOnlyWhenItIsFree) {
    // Held in an optional so that the port can be given up halfway through the test.
    std::optional taken = Listener::on_loopback().value();
    const std::uint16_t port = taken->port();
    EXPECT_EQ(taken->address(), "127.0.0.1:" + std::to_string(port));
    // A full address is taken literally, so a port in use is an error. on_loopback treats its port
    // as a mere preference and falls back to another one.
    EXPECT_FALSE(Listener::open(taken->address()));
    EXPECT_NE(Listener::on_loopback(port)->port(), port);
    taken.reset();
    EXPECT_EQ(Listener::on_loopback(port)->port(), port);

    // Both a host and a port are required, and 65536 is one more than a port number can be.
    for (const char* address : {"", "3000", "127.0.0.1", "127.0.0.1:65536"}) EXPECT_FALSE(Listener::open(address));
}

}  // namespace
}  // namespace kova::http
