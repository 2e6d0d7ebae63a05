#include "platform/http/client.hpp"

#include <algorithm>
#include <utility>

#include "platform/crypto.hpp"
#include "platform/http/cookie_jar.hpp"
#include "platform/http/transport.hpp"
#include "platform/tasks.hpp"
#include "platform/text.hpp"

namespace kova::http {
namespace {

using enum Failure::Kind;

bool is_token(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return text::is_ascii_alnum(c) || std::string_view("!#$%&'*+-.^_`|~").contains(c);
    });
}

bool is_sendable(const Outgoing& request) {
    return is_token(request.method) && std::ranges::all_of(request.headers, [](const Header& field) {
               return is_token(field.name) && is_valid_header_value(field.value);
           });
}

Headers headers_with_cookies(const Outgoing& request, const Url& url) {
    Headers headers = request.headers;
    if (request.cookies == nullptr || headers.contains("Cookie")) return headers;
    if (auto cookies = request.cookies->header_for(url); !cookies.empty()) headers.add("Cookie", std::move(cookies));
    return headers;
}

void keep_cookies(CookieJar& jar, const Reply& reply) {
    for (const auto& [name, value] : reply.headers) {
        if (text::equals_ignoring_ascii_case(name, "Set-Cookie")) jar.store(reply.url, value);
    }
}

bool repeats_request(int status) {
    return status == 307 || status == 308;
}

std::optional<Url> redirect_target(const Reply& reply) {
    const bool moves = (reply.status >= 301 && reply.status <= 303) || repeats_request(reply.status);
    const auto location = reply.headers.get_bytes("Location");
    if (!moves || !location) return std::nullopt;
    auto target = reply.url.resolve(*location);
    return target ? std::optional(std::move(*target)) : std::nullopt;
}

/// Turns `request` into the one that follows `reply` to `target`. False when that would give a secret away.
bool redirect_request(Outgoing& request, const Reply& reply, const Url& target) {
    if (!repeats_request(reply.status) && request.method != "HEAD") {
        request.method = "GET";
        crypto::wipe(request.body);
        request.headers.remove("Content-Type");
    }
    if (target.origin() == reply.url.origin()) return true;
    request.headers.remove("Cookie");
    request.headers.remove("Authorization");
    return !request.secret_body || request.body.empty();
}

}  // namespace

Outgoing form_post(std::string url, const FormFields& fields, Headers headers) {
    headers.set("Content-Type", "application/x-www-form-urlencoded");
    return {.method = "POST", .url = std::move(url), .headers = std::move(headers), .body = encode_form(fields)};
}

Outgoing form_post(std::string url, FormFieldViews fields, Headers headers) {
    headers.set("Content-Type", "application/x-www-form-urlencoded");
    return {.method = "POST", .url = std::move(url), .headers = std::move(headers), .body = encode_form(fields)};
}

std::string Reply::text() const {
    const std::string type = text::ascii_lower(headers.get("Content-Type").value_or(""));
    const auto charset = text::split_once(type, "charset=");
    return text::from_charset(body, charset ? text::trim(text::before(charset->after, ";"), " \"") : "utf-8");
}

Client::Client(std::shared_ptr<Transport> transport, ClientOptions options)
    : transport_(std::move(transport)), options_(std::move(options)) {}

Result Client::send(Outgoing request) const {
    Result reply = follow(request);
    if (request.secret_body) crypto::wipe(request.body);
    return reply;
}

Result Client::follow(Outgoing& request) const {
    auto url = Url::parse(request.url);
    if (!url) return std::unexpected(Failure{bad_request, url.error()});
    if (!options_.user_agent.empty() && !request.headers.contains("User-Agent")) {
        request.headers.add("User-Agent", options_.user_agent);
    }
    if (!is_sendable(request)) return failure_at(*url, bad_request, "invalid header");

    const Redirects& redirects = request.redirects ? *request.redirects : options_.redirects;
    const auto deadline = std::chrono::steady_clock::now() + request.timeout.value_or(options_.timeout);
    for (unsigned followed = 0;; ++followed) {
        Result reply = exchange(*url, request, deadline);
        if (!reply || redirects.limit == 0) return reply;

        auto target = redirect_target(*reply);
        if (!target || (redirects.allows && !redirects.allows(*target))) return reply;
        if (followed == redirects.limit) return failure_at(*url, redirect, "too many redirects");
        if (!redirect_request(request, *reply, *target)) return failure_at(*target, redirect, "unsafe redirect");
        url = std::move(*target);
    }
}

Result Client::get(std::string url, Headers headers) const {
    return send({.url = std::move(url), .headers = std::move(headers)});
}

Result Client::exchange(const Url& url, const Outgoing& request, SteadyTime deadline) const {
    if (url.scheme() != "https" && (url.scheme() != "http" || options_.https_only)) {
        return failure_at(url, bad_request, "URL scheme is not allowed");
    }
    if (this_task::stop_requested()) return failure_at(url, cancelled, "cancelled");
    const auto time_left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (time_left <= 0ms) return failure_at(url, timeout, "timed out");

    Result reply =
        transport_->exchange(url, request, headers_with_cookies(request, url), {options_.connect_timeout, time_left});
    if (reply && request.cookies != nullptr) keep_cookies(*request.cookies, *reply);
    return reply;
}

}  // namespace kova::http
