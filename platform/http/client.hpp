#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/headers.hpp"
#include "platform/percent_encoding.hpp"
#include "platform/time.hpp"
#include "platform/url.hpp"

namespace kova::http {

class CookieJar;

/// Which redirects are followed. With a limit of 0, or towards an address that `allows` refuses, a redirect is an
/// answer like any other; past a higher limit it is a failure.
struct Redirects {
    unsigned limit = 0;
    std::function<bool(const Url&)> allows;
};

struct Outgoing {
    std::string method = "GET";
    std::string url;
    /// Cookie and Authorization are dropped when a redirect leaves the origin.
    Headers headers;
    std::string body;
    /// A secret body is wiped after use and never repeated to another origin: a 307 or 308 that leads there fails.
    bool secret_body = false;
    /// These two replace the client's own.
    std::optional<Redirects> redirects;
    std::optional<std::chrono::milliseconds> timeout;
    /// Counted after decompression, while reading.
    std::size_t max_body_bytes = std::size_t{32} << 20;
    /// Gives and takes cookies at every hop.
    CookieJar* cookies = nullptr;
};

/// A POST of `fields` as a browser's form.
[[nodiscard]] Outgoing form_post(std::string url, const FormFields& fields, Headers headers = {});
/// The same from fields that are kept elsewhere: the body is their only copy.
[[nodiscard]] Outgoing form_post(std::string url, FormFieldViews fields, Headers headers = {});

/// An answer that was read to its end, whatever its status.
struct Reply {
    int status = 0;
    /// Where the redirects ended.
    Url url;
    Headers headers;
    std::string body;

    [[nodiscard]] bool ok() const { return status >= 200 && status < 300; }
    [[nodiscard]] bool is_redirect() const { return status >= 300 && status < 400; }
    /// The body as valid UTF-8, converted from the charset that its content type names.
    [[nodiscard]] std::string text() const;
};

struct Failure {
    enum class Kind : std::uint8_t { bad_request, unreachable, timeout, redirect, broken_body, too_large, cancelled };

    Kind kind;
    /// Safe to log: it holds no query value.
    std::string message;
    /// Known when the failure came after the head of the answer.
    std::optional<int> status;
};

using Result = std::expected<Reply, Failure>;

struct ClientOptions {
    std::string user_agent;
    Redirects redirects;
    bool https_only = false;
    std::chrono::milliseconds connect_timeout = std::chrono::seconds(8);
    /// For the whole exchange, redirects and body included.
    std::chrono::milliseconds timeout = std::chrono::seconds(20);
};

/// The thread that makes every outgoing request, and its pool of connections.
class Transport;

/// Trusts the certificates of `SSL_CERT_FILE` when that is set, and goes through the proxy of `https_proxy`.
[[nodiscard]] std::shared_ptr<Transport> make_transport();

/// A way of using a transport. Any thread may call.
class Client {
public:
    Client(std::shared_ptr<Transport> transport, ClientOptions options);

    /// Blocks until the answer is whole, the time is up, or the calling task is told to stop.
    [[nodiscard]] Result send(Outgoing request) const;
    [[nodiscard]] Result get(std::string url, Headers headers = {}) const;

private:
    [[nodiscard]] Result follow(Outgoing& request) const;
    [[nodiscard]] Result exchange(const Url& url, const Outgoing& request, SteadyTime deadline) const;

    std::shared_ptr<Transport> transport_;
    ClientOptions options_;
};

}  // namespace kova::http
