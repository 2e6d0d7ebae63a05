#include "platform/http/connection.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <stop_token>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/status.hpp>
#include <fmt/format.h>

#include "platform/crypto.hpp"
#include "platform/http/date.hpp"
#include "platform/log.hpp"
#include "platform/tasks.hpp"
#include "platform/text.hpp"

namespace kova::http {
namespace {

namespace beast = boost::beast;

constexpr log::Target logger{"kova::http"};

// 8 kB a second. A client that keeps up with this is slow; one that does not is holding a thread for nothing.
constexpr auto time_per_byte = 125us;
// Closing on unread input resets the connection, which can cost the client the answer that tells it why.
constexpr auto linger_time = 5s;

SteadyTime now() {
    return std::chrono::steady_clock::now();
}

/// The deadline of a transfer, which moves on as the bytes do.
class Pace {
public:
    explicit Pace(std::chrono::milliseconds slack) : slack_(slack), deadline_(now() + slack) {}

    [[nodiscard]] SteadyTime deadline() const { return deadline_; }
    void credit(std::size_t bytes) {
        deadline_ = std::min(deadline_ + static_cast<std::int64_t>(bytes) * time_per_byte, now() + slack_);
    }

private:
    std::chrono::milliseconds slack_;
    SteadyTime deadline_;
};

/// Takes "/path?query", or the whole address that a client writes when it believes it is talking to a proxy.
bool read_target(std::string_view target, Request& request) {
    if (!text::is_valid_utf8(target)) return false;
    if (!target.starts_with('/') && target != "*") {
        const auto address = text::split_once(target, "://");
        if (!address) return false;
        request.scheme = text::ascii_lower(address->before);
        target = address->after.substr(std::min(address->after.find_first_of("/?"), address->after.size()));
    }
    const auto [path, query] = text::split_once(target, "?").value_or(text::Halves{target, {}});
    if (!path.empty()) request.path = path;
    request.query = query;
    return true;
}

/// Builds one request from the pieces that Beast finds.
class Parser final : public beast::http::basic_parser<true> {
public:
    explicit Parser(const Limits& limits) {
        header_limit(static_cast<std::uint32_t>(limits.head_bytes));
        // The real limit is the route's, which is known only once the head has been read.
        body_limit(std::numeric_limits<std::uint64_t>::max());
    }

    /// Hands Beast `input`, which must be what the parse goes on from.
    std::size_t put(std::string_view input, beast::error_code& error) {
        input_ = input;
        return basic_parser::put(boost::asio::const_buffer(input.data(), input.size()), error);
    }

    Request request;
    std::string body;
    bool speaks_1_1 = false;

private:
    using Text = beast::string_view;
    using Error = beast::error_code;

    void on_request_impl(beast::http::verb, Text method, Text target, int version, Error& error) override {
        request.method = method;
        speaks_1_1 = version >= 11;
        if (!read_target(target, request)) error = beast::http::error::bad_target;
    }
    void on_field_impl(beast::http::field, Text name, Text value, Error& error) override {
        // Trailers come after the guards have had their look at the headers.
        if (head_ended_) return;
        const auto trailing_blanks = blanks_after(value);
        if (!trailing_blanks) {
            error = beast::http::error::bad_value;
            return;
        }
        request.headers.add(name, std::string(value.data(), value.size() + trailing_blanks->size()));
    }
    void on_header_impl(Error& error) override {
        head_ended_ = true;
        // Under any other coding the end of the body cannot be found, and it would be read as the next request.
        if (!chunked() && request.headers.contains("transfer-encoding")) {
            error = beast::http::error::bad_transfer_encoding;
        }
    }
    std::size_t on_body_impl(Text piece, Error&) override {
        // A body may hold a password: a buffer that it outgrows is wiped before it goes.
        if (piece.size() > body.capacity() - body.size()) {
            std::string larger;
            larger.reserve(std::max(2 * body.capacity(), body.size() + piece.size()));
            larger.append(body);
            crypto::wipe(body);
            body = std::move(larger);
        }
        body.append(piece);
        return piece.size();
    }
    std::size_t on_chunk_body_impl(std::uint64_t, Text piece, Error& error) override {
        return on_body_impl(piece, error);
    }
    void on_response_impl(int, Text, int, Error&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, Error&) override {}
    void on_chunk_header_impl(std::uint64_t, Text, Error&) override {}
    void on_finish_impl(Error&) override {}

    /// The blanks between `value` and the end of its line, or nothing when the value goes on to the next line.
    /// Beast joins such a folded value in a buffer of its own, or, when its first line is empty, hands over the
    /// second line alone; either way the value does not sit right after its colon in the input.
    [[nodiscard]] std::optional<std::string_view> blanks_after(Text value) const {
        const auto inside = [this](const char* byte) {
            return std::less_equal{}(input_.data(), byte) && std::less_equal{}(byte, input_.data() + input_.size());
        };
        if (!inside(value.data()) || !inside(value.data() + value.size())) return std::nullopt;
        const auto start = static_cast<std::size_t>(value.data() - input_.data());
        const std::size_t colon = input_.find_last_not_of(" \t", start == 0 ? 0 : start - 1);
        if (start == 0 || colon == std::string_view::npos || input_[colon] != ':') return std::nullopt;
        const std::string_view rest = input_.substr(start + value.size());
        return rest.substr(0, std::min(rest.find_first_not_of(" \t"), rest.size()));
    }

    std::string_view input_;
    bool head_ended_ = false;
};

/// The bytes that have been received and not yet parsed.
class Input {
public:
    explicit Input(std::size_t capacity) : bytes_(capacity) {}

    [[nodiscard]] std::string_view pending() const { return {bytes_.data() + begin_, end_ - begin_}; }
    [[nodiscard]] bool full() const { return pending().size() == bytes_.size(); }

    /// Where to receive; `commit` then tells how much came.
    [[nodiscard]] std::span<char> room() {
        if (begin_ > 0) {
            const std::size_t kept = pending().size();
            std::memmove(bytes_.data(), bytes_.data() + begin_, kept);
            // A password must not lie here for as long as the browser keeps its connection open.
            std::memset(bytes_.data() + kept, 0, end_ - kept);
            begin_ = 0;
            end_ = kept;
        }
        return std::span(bytes_).subspan(end_);
    }
    void commit(std::size_t count) { end_ += count; }
    void consume(std::size_t count) { begin_ += count; }

private:
    std::vector<char> bytes_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

const std::string& current_date() {
    thread_local std::chrono::sys_seconds second;
    thread_local std::string date;
    const auto current = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    if (std::exchange(second, current) != current) date = format_date(current);
    return date;
}

bool may_have_body(Status status) {
    return status != Status::no_content && status != Status::not_modified;
}

/// How an answer goes out.
struct Delivery {
    bool keep_alive = false;
    bool chunks_understood = false;
    bool head_only = false;
};

void write_head(std::string& head, const Response& response, const Delivery& delivery) {
    const auto add = [&head](std::string_view name, std::string_view value) {
        head.append(name).append(": ").append(value).append("\r\n");
    };
    const auto code = std::to_underlying(response.status);
    head.assign("HTTP/1.1 ").append(fmt::format_int(code).c_str()).append(" ");
    head.append(beast::http::obsolete_reason(beast::http::int_to_status(code))).append("\r\n");

    for (const auto& [name, value] : response.headers) {
        // A line break in a value would let whoever chose it write headers of their own.
        if (is_valid_header_value(value)) add(name, value);
    }
    add("date", current_date());
    if (!delivery.keep_alive) add("connection", "close");
    if (response.stream) {
        if (delivery.chunks_understood) add("transfer-encoding", "chunked");
    } else if (may_have_body(response.status)) {
        add("content-length", fmt::format_int(response.body.size()).c_str());
    }
    head.append("\r\n");
}

Status refusal_for(Socket::Failure failure) {
    return failure == Socket::Failure::timed_out ? Status::request_timeout : Status::bad_request;
}

class Connection {
public:
    Connection(Socket& socket, Seats::Seat& seat, const Handler& handler, const Limits& limits)
        : socket_(socket), seat_(seat), handler_(handler), limits_(limits), input_(limits.head_bytes) {}

    void run() {
        while (await_request() && exchange()) {
        }
        if (!broken_) linger();
    }

private:
    bool await_request() {
        if (!input_.pending().empty()) return true;
        const auto wait = seat_.wait(socket_);
        const auto received =
            wait.deadline() ? socket_.receive(input_.room(), *wait.deadline()) : socket_.receive(input_.room());
        input_.commit(received.value_or(0));
        broken_ = !received;
        return !broken_;
    }

    /// True when another request may follow.
    bool exchange() {
        Parser parser(limits_);
        if (const auto head = read_head(parser); !head) {
            deliver(head.error(), {});
            return false;
        }
        parser.request.peer = socket_.peer();
        parser.request.body_source = [this, &parser](std::size_t limit) { return read_body(parser, limit); };
        const Response response = answer(parser.request);
        turn_.reset();

        const bool keep_alive = parser.speaks_1_1 && parser.keep_alive() && skip_body(parser);
        deliver(response, {.keep_alive = keep_alive,
                           .chunks_understood = parser.speaks_1_1,
                           .head_only = parser.request.method == "HEAD"});
        return keep_alive && !broken_ && !this_task::stop_requested();
    }

    Response answer(Request& request) const {
        try {
            return handler_(request);
        } catch (const std::exception& error) {
            // The path stays out of the log: some hold a token.
            logger.error("server: handler failed", {{"method", request.method}, {"error", error.what()}});
            return Status::internal_server_error;
        }
    }

    /// Hands the parser what has been received, and tells how much it took: nothing when it needs more.
    std::expected<std::size_t, Status> feed(Parser& parser) {
        const std::string_view pending = input_.pending();
        if (pending.empty()) return 0;

        beast::error_code error;
        const std::size_t taken = parser.put(pending, error);
        input_.consume(taken);
        if (error == beast::http::error::header_limit) return std::unexpected(Status::header_fields_too_large);
        if (error && error != beast::http::error::need_more) return std::unexpected(Status::bad_request);
        if (input_.full()) return std::unexpected(Status::header_fields_too_large);
        return taken;
    }

    std::expected<void, Status> read_head(Parser& parser) {
        const SteadyTime deadline = now() + limits_.head_time;
        std::size_t head_bytes = 0;
        while (true) {
            const auto taken = feed(parser);
            if (!taken) return std::unexpected(taken.error());
            head_bytes += *taken;
            if (head_bytes > limits_.head_bytes) return std::unexpected(Status::header_fields_too_large);
            if (parser.is_header_done()) return {};

            const auto received = socket_.receive(input_.room(), deadline);
            if (!received) return std::unexpected(refusal_for(received.error()));
            input_.commit(*received);
        }
    }

    Body read_body(Parser& parser, std::size_t limit) {
        const std::uint64_t announced = parser.content_length().value_or(0);
        if (announced > limit) return std::unexpected(Status::payload_too_large);
        parser.body.reserve(announced);
        if (!parser.is_done() && waits_for_permission(parser)) send("HTTP/1.1 100 Continue\r\n\r\n");

        Pace pace(limits_.stall_time);
        while (!parser.is_done()) {
            const std::size_t size_before = parser.body.size();
            const auto taken = feed(parser);
            if (!taken) return std::unexpected(Status::bad_request);
            if (parser.body.size() > limit) return std::unexpected(Status::payload_too_large);
            // Only content counts as progress, or padding around empty chunks could go on for ever.
            pace.credit(parser.body.size() - size_before);
            if (*taken > 0) continue;

            const auto received = socket_.receive(input_.room(), pace.deadline());
            if (!received) return std::unexpected(refusal_for(received.error()));
            input_.commit(*received);
        }
        // Only once the body is here: a client who sends slowly holds up nobody else's.
        if (parser.body.size() > limits_.bulk_body_bytes) {
            auto turn = seat_.wait_for_turn(now() + limits_.stall_time);
            if (!turn) return std::unexpected(Status::service_unavailable);
            turn_.emplace(std::move(*turn));
        }
        return std::move(parser.body);
    }

    static bool waits_for_permission(const Parser& parser) {
        const std::string_view expectation = parser.request.headers.get("expect").value_or("");
        return parser.speaks_1_1 && text::equals_ignoring_ascii_case(expectation, "100-continue");
    }

    /// Passes over a body that the handler did not ask for, provided that all of it is here already.
    bool skip_body(Parser& parser) {
        const bool untouched = parser.request.body_source != nullptr;
        while (untouched && !parser.is_done() && feed(parser).value_or(0) > 0) {
        }
        return parser.is_done();
    }

    void deliver(const Response& response, const Delivery& delivery) {
        write_head(head_, response, delivery);
        if (delivery.head_only || !may_have_body(response.status)) {
            send(head_);
        } else if (response.stream) {
            send(head_);
            run_stream(response, delivery.chunks_understood);
        } else {
            send(head_, response.body);
        }
    }

    void run_stream(const Response& response, bool in_chunks) {
        response.stream([&](std::string_view piece) {
            // An empty chunk would end the body.
            if (piece.empty()) return;
            if (in_chunks) {
                send(fmt::format("{:x}\r\n{}\r\n", piece.size(), piece));
            } else {
                send(piece);
            }
        });
        if (in_chunks) send("0\r\n\r\n");
    }

    void send(std::string_view first, std::string_view second = {}) {
        Pace pace(limits_.stall_time);
        while (!broken_) {
            const auto sent = socket_.send(first, second, pace.deadline());
            broken_ = !sent;
            if (broken_ || *sent == first.size() + second.size()) return;
            const std::size_t from_first = std::min(*sent, first.size());
            first.remove_prefix(from_first);
            second.remove_prefix(*sent - from_first);
            pace.credit(*sent);
        }
    }

    void linger() {
        socket_.finish_sending();
        input_.consume(input_.pending().size());
        const SteadyTime deadline = now() + linger_time;
        while (socket_.receive(input_.room(), deadline)) {
        }
    }

    Socket& socket_;
    Seats::Seat& seat_;
    const Handler& handler_;
    const Limits& limits_;
    Input input_;
    std::string head_;
    /// Held from the end of a large body until its answer has been made.
    std::optional<Seats::Turn> turn_;
    bool broken_ = false;
};

}  // namespace

void serve_connection(Socket socket, Seats::Seat& seat, const Handler& handler, const Limits& limits) {
    const std::stop_callback on_stop(this_task::stop_token(), [&socket] { socket.interrupt(); });
    Connection(socket, seat, handler, limits).run();
}

void turn_away(Socket socket) {
    std::string head;
    write_head(head, Status::service_unavailable, {});
    std::ignore = socket.send(head, {}, now());
}

}  // namespace kova::http
