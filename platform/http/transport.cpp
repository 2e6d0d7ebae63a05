#include "platform/http/transport.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <fmt/format.h>

#include "platform/tasks.hpp"
#include "platform/text.hpp"

namespace kova::http {
namespace {

// The connections kept for reuse: for each host as many as the requests that were in flight to it lately, within
// bounds. libcurl keeps one cache for all hosts, and closes the oldest connection when a finished request finds it
// full: a cache smaller than a burst would make nearly every request of the burst pay for a new TLS connection.
constexpr std::size_t fewest_kept_connections = 64;
constexpr std::size_t most_kept_connections_a_host = 256;
constexpr std::size_t most_kept_connections = 1024;
// "Lately" is this window and the one before it.
constexpr auto load_window = std::chrono::seconds(60);
constexpr std::size_t max_head_bytes = 256 << 10;
constexpr int longest_poll_ms = 60'000;

/// One request and its answer. From `Loop::run` until that returns, only the loop's thread touches it.
class Transfer {
public:
    Transfer(const Url& url, const Outgoing& request, const Headers& headers)
        : origin(url.origin()), reply_{.url = url}, max_body_bytes_(request.max_body_bytes) {
        if (!easy_) throw std::bad_alloc();
        set(CURLOPT_PRIVATE, this);
        set(CURLOPT_URL, url.text().c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_ACCEPT_ENCODING, "");
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        set(CURLOPT_HEADERFUNCTION, &receive<&Transfer::take_head_line>);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, &receive<&Transfer::take_body>);
        set(CURLOPT_WRITEDATA, this);
        set_method(request);
        set_headers(headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    template <class Value>
    void set(CURLoption option, Value value) {
        if (const auto code = curl_easy_setopt(easy_.get(), option, value)) {
            throw std::runtime_error(fmt::format("libcurl: {}", curl_easy_strerror(code)));
        }
    }

    [[nodiscard]] CURL* handle() const { return easy_.get(); }

    [[nodiscard]] Result result(CURLcode code) && {
        if (code == CURLE_OK) return std::move(reply_);

        using enum Failure::Kind;
        const auto status = reply_.status == 0 ? std::nullopt : std::optional(reply_.status);
        if (overflowed_) return failure_at(reply_.url, too_large, "answer too large", status);
        if (code == CURLE_ABORTED_BY_CALLBACK) return failure_at(reply_.url, cancelled, "cancelled", status);
        if (code == CURLE_OPERATION_TIMEDOUT) return failure_at(reply_.url, timeout, "timed out", status);
        return failure_at(reply_.url, status ? broken_body : unreachable, curl_easy_strerror(code), status);
    }

    const std::string origin;
    /// Guarded by the loop's mutex.
    std::optional<CURLcode> outcome;
    std::condition_variable_any ended;

private:
    template <bool (Transfer::*take)(std::string_view)>
    static std::size_t receive(char* data, std::size_t /*one*/, std::size_t size, void* self) noexcept {
        auto& transfer = *static_cast<Transfer*>(self);
        transfer.overflowed_ = !(transfer.*take)({data, size});
        return transfer.overflowed_ ? CURL_WRITEFUNC_ERROR : size;
    }

    bool take_head_line(std::string_view line) {
        if (line.starts_with("HTTP/")) {
            // An interim answer may have come before this one.
            reply_.headers = {};
            const auto words = text::words(line);
            reply_.status = words.size() > 1 ? text::parse<int>(words[1]).value_or(0) : 0;
        } else if (const auto field = text::split_once(line, ":")) {
            reply_.headers.add(std::string(field->before), std::string(text::trim(field->after, " \t\r\n")));
        }
        head_bytes_ += line.size();
        return head_bytes_ <= max_head_bytes;
    }

    bool take_body(std::string_view piece) {
        if (piece.size() > max_body_bytes_ - reply_.body.size()) return false;
        reply_.body += piece;
        return true;
    }

    void set_method(const Outgoing& request) {
        if (request.method == "GET") return;
        if (request.method == "HEAD") return set(CURLOPT_NOBODY, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.data());
        set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    void set_headers(const Headers& headers) {
        // To libcurl "Name:" withdraws a header of its own, and "Name;" sends an empty one.
        add_header_line("Expect:");
        if (!headers.contains("Content-Type")) add_header_line("Content-Type:");
        for (const auto& [name, value] : headers) add_header_line(value.empty() ? name + ';' : name + ": " + value);
        set(CURLOPT_HTTPHEADER, header_lines_.get());
    }

    void add_header_line(const std::string& line) {
        curl_slist* const first = curl_slist_append(header_lines_.get(), line.c_str());
        if (first == nullptr) throw std::bad_alloc();
        if (!header_lines_) header_lines_.reset(first);
    }

    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_lines_{nullptr, curl_slist_free_all};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy_{curl_easy_init(), curl_easy_cleanup};
    Reply reply_;
    std::size_t max_body_bytes_;
    std::size_t head_bytes_ = 0;
    bool overflowed_ = false;
};

CURLM* new_multi_handle() {
    static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* const multi = started == CURLE_OK ? curl_multi_init() : nullptr;
    if (multi == nullptr) throw std::runtime_error("Failed to build HTTP client");
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(fewest_kept_connections));
    return multi;
}

/// How many requests are in flight to each host, and the most that were in flight lately. Only the loop's thread
/// touches it.
class HostLoads {
public:
    void started(const std::string& origin) {
        Load& load = loads_[origin];
        ++load.in_flight;
        load.peak = std::max(load.peak, load.in_flight);
    }

    void ended(const std::string& origin) { --loads_[origin].in_flight; }

    /// Forgets the window before the last, once a window is over.
    void turn(std::chrono::steady_clock::time_point now) {
        if (now < window_end_) return;
        window_end_ = now + load_window;
        for (auto entry = loads_.begin(); entry != loads_.end();) {
            Load& load = entry->second;
            load.earlier_peak = std::exchange(load.peak, load.in_flight);
            entry = load.earlier_peak == 0 && load.in_flight == 0 ? loads_.erase(entry) : std::next(entry);
        }
    }

    [[nodiscard]] std::size_t connections_to_keep() const {
        std::size_t total = 0;
        for (const auto& [origin, load] : loads_) {
            total += std::min(std::max(load.peak, load.earlier_peak), most_kept_connections_a_host);
        }
        return std::clamp(total, fewest_kept_connections, most_kept_connections);
    }

private:
    struct Load {
        std::size_t in_flight = 0;
        std::size_t peak = 0;
        std::size_t earlier_peak = 0;
    };

    std::map<std::string, Load, std::less<>> loads_;
    std::chrono::steady_clock::time_point window_end_;
};

}  // namespace

class Transport::Loop {
public:
    CURLcode run(Transfer& transfer) {
        const auto has_ended = [&] { return transfer.outcome.has_value(); };
        std::unique_lock lock(mutex_);
        arriving_.push_back(&transfer);
        curl_multi_wakeup(multi_.get());
        if (!transfer.ended.wait(lock, this_task::stop_token(), has_ended)) {
            abandoned_.push_back(&transfer);
            curl_multi_wakeup(multi_.get());
            transfer.ended.wait(lock, has_ended);
        }
        return *transfer.outcome;
    }

private:
    void serve(const std::stop_token& stop) {
        const std::stop_callback wake(stop, [this] { curl_multi_wakeup(multi_.get()); });
        while (!stop.stop_requested()) {
            take_orders();
            int running = 0;
            curl_multi_perform(multi_.get(), &running);
            hand_back_finished();
            size_connection_cache();
            curl_multi_poll(multi_.get(), nullptr, 0, longest_poll_ms, nullptr);
        }
    }

    void size_connection_cache() {
        loads_.turn(std::chrono::steady_clock::now());
        const std::size_t size = loads_.connections_to_keep();
        if (size == cache_size_) return;
        curl_multi_setopt(multi_.get(), CURLMOPT_MAXCONNECTS, static_cast<long>(size));
        cache_size_ = size;
    }

    void take_orders() {
        const std::lock_guard lock(mutex_);
        for (Transfer* transfer : std::exchange(arriving_, {})) {
            loads_.started(transfer->origin);
            if (curl_multi_add_handle(multi_.get(), transfer->handle()) != CURLM_OK) end(*transfer, CURLE_FAILED_INIT);
        }
        // The cache must be large enough before the first of these requests ends.
        size_connection_cache();
        while (!abandoned_.empty()) end(*abandoned_.back(), CURLE_ABORTED_BY_CALLBACK);
    }

    void hand_back_finished() {
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            const std::lock_guard lock(mutex_);
            end(*transfer, message->data.result);
        }
    }

    /// Needs the mutex, which keeps the caller from destroying the transfer while it is being told.
    void end(Transfer& transfer, CURLcode code) {
        curl_multi_remove_handle(multi_.get(), transfer.handle());
        loads_.ended(transfer.origin);
        std::erase(abandoned_, &transfer);
        transfer.outcome = code;
        transfer.ended.notify_one();
    }

    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi_{new_multi_handle(), curl_multi_cleanup};
    std::mutex mutex_;
    std::vector<Transfer*> arriving_;
    std::vector<Transfer*> abandoned_;
    HostLoads loads_;
    std::size_t cache_size_ = fewest_kept_connections;
    std::jthread thread_{[this](const std::stop_token& stop) { serve(stop); }};
};

Transport::Transport() : loop_(std::make_unique<Loop>()) {
    if (const char* file = std::getenv("SSL_CERT_FILE")) certificate_file_ = file;
    // The TLS library writes to sockets that the peer may have closed.
    std::signal(SIGPIPE, SIG_IGN);
}

Transport::~Transport() = default;

Result Transport::exchange(const Url& url, const Outgoing& request, const Headers& headers, Limits limits) {
    Transfer transfer(url, request, headers);
    transfer.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    transfer.set(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    if (!certificate_file_.empty()) transfer.set(CURLOPT_CAINFO, certificate_file_.c_str());
    // With a folder of certificates besides the file, libcurl reads the whole file again for every connection.
    transfer.set(CURLOPT_CAPATH, nullptr);

    const CURLcode code = loop_->run(transfer);
    return std::move(transfer).result(code);
}

std::shared_ptr<Transport> make_transport() {
    return std::make_shared<Transport>();
}

std::unexpected<Failure> failure_at(const Url& url, Failure::Kind kind, std::string_view reason,
                                    std::optional<int> status) {
    return std::unexpected(Failure{kind, fmt::format("{} ({})", reason, loggable_url(url.text())), status});
}

}  // namespace kova::http
