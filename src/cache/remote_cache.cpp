/*
 * Turns reads, writes and locks into single HTTP requests to a cache service: GET and PUT on the
 * "c" segment, POST on "lock". Each method first builds the address from the base address, the
 * segment and the escaped key, then sends the bearer token along. Writes and locks add their
 * lifetime as a header. Failures end here as an empty result, false or a debug line, and nothing
 * is tried again.
 */
#include "cache/remote_cache.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "platform/http/status_text.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace kova {
namespace {

constexpr log::Target logger{"kova::cache::remote"};

// 32 · 2^20 = 33,554,432 bytes. It bounds the reply to a read; a write is not measured against it.
constexpr std::size_t max_value_bytes = std::size_t{32} << 20;

/// Stricter escaping would do no harm to HTTP, but the service tells keys apart by these exact bytes.
std::string path_segment(std::string_view key) {
    constexpr std::string_view reserved = R"("#%/<>?`{}\)";
    std::string segment;
    for (const char c : key) {
        // Spaces, control characters and bytes beyond ASCII fail the range test, whether char is
        // signed or not. The percent sign is reserved too, so a key that already holds "%20" stays
        // distinct from one that holds a space.
        const bool plain = c > ' ' && c <= '~' && !reserved.contains(c);
        segment += plain ? std::string(1, c) : percent_encode({&c, 1});
    }
    return segment;
}

/// The client ends its message with the address in brackets, which here would show the key.
std::string_view reason_of(const http::Failure& failure) {
    return text::before(failure.message, " (http");
}

}  // namespace

std::optional<std::string> remote_endpoint(std::string_view base_url, std::string_view segment, std::string_view key) {
    const auto base = Url::parse(base_url);
    if (!base || base->host().empty()) return std::nullopt;
    const std::string_view whole = base->text();
    // Without a query or fragment the search gives npos, and a substr from there would throw. The
    // minimum turns it into the length, so the tail is simply empty.
    const auto path_end = std::min(whole.find_first_of("?#"), whole.size());
    const auto stem = whole.substr(0, path_end);
    // The path goes in before any query: a base ending in "/api/?v=1" with segment "c" and key "a"
    // ends in "/api/c/a?v=1". One trailing slash is dropped, so none is doubled.
    return fmt::format("{}/{}/{}{}", text::strip_suffix(stem, "/").value_or(stem), segment, path_segment(key),
                       whole.substr(path_end));
}

RemoteCache::RemoteCache(std::string base_url, std::string bearer_token, http::Client client)
    : base_url_(std::move(base_url)), bearer_token_(std::move(bearer_token)), client_(std::move(client)) {}

std::optional<std::string> RemoteCache::get(std::string_view key) const {
    const auto url = remote_endpoint(base_url_, "c", key);
    if (!url) return std::nullopt;
    auto reply = client_.send({.url = *url, .headers = authorization(), .max_body_bytes = max_value_bytes});
    // A failure that carries a status is a silent miss, like a reply other than 200.
    if (!reply && !reply.error().status) {
        logger.debug(fmt::format("remote cache get failed: {}", reason_of(reply.error())));
    }
    if (!reply || reply->status != 200) return std::nullopt;
    return text::to_valid_utf8(std::move(reply->body));
}

void RemoteCache::set(std::string_view key, std::string text, std::chrono::seconds lifetime) const {
    const auto url = remote_endpoint(base_url_, "c", key);
    if (!url) {
        logger.debug("remote cache set: bad base url");
        return;
    }
    const auto reply =
        client_.send({.method = "PUT", .url = *url, .headers = authorization_with(lifetime), .body = std::move(text)});
    if (!reply) {
        logger.debug(fmt::format("remote cache set failed: {}", reason_of(reply.error())));
    } else if (!reply->ok()) {
        logger.debug(fmt::format("remote cache set refused: {}", http::status_text(reply->status)));
    }
}

bool RemoteCache::lock(std::string_view key, std::chrono::seconds lifetime) const {
    const auto url = remote_endpoint(base_url_, "lock", key);
    if (!url) {
        logger.debug("remote cache lock: bad base url");
        return false;
    }
    const auto reply = client_.send({.method = "POST", .url = *url, .headers = authorization_with(lifetime)});
    // Success of another kind, such as 200, does not count as holding the lock.
    return reply && reply->status == 204;
}

http::Headers RemoteCache::authorization() const {
    return {{"Authorization", "Bearer " + bearer_token_}};
}

http::Headers RemoteCache::authorization_with(std::chrono::seconds lifetime) const {
    auto headers = authorization();
    // A negative lifetime is sent as "0", one of two minutes as "120".
    headers.add("X-Cache-TTL", std::to_string(std::max(lifetime, std::chrono::seconds::zero()).count()));
    return headers;
}

}  // namespace kova
