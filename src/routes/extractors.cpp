#include "routes/extractors.hpp"

#include <algorithm>
#include <iterator>
#include <ranges>
#include <vector>

#include <fmt/core.h>

#include "auth/session_store.hpp"
#include "platform/ip_address.hpp"
#include "platform/text.hpp"

namespace kova::routes {
namespace {

constexpr std::size_t max_client_ip_length = 64;

bool is_trusted_proxy(const Config& config, std::string_view peer) {
    const auto address = IpAddress::parse(peer);
    return address && std::ranges::any_of(config.trusted_proxies,
                                          [&](const IpNetwork& network) { return network.contains(*address); });
}

/// The nearest address in the chain that is not one of our proxies. A proxy appends the address that it took the
/// request from, so only the entries to the right of the nearest stranger can be believed; what lies further left
/// is whatever the client chose to write.
std::optional<std::string_view> forwarding_client(const Config& config, const http::Headers& headers) {
    std::vector<std::string_view> chain;
    for (const std::string_view value : headers.get_all("x-forwarded-for")) {
        std::ranges::copy(text::split(value, ","), std::back_inserter(chain));
    }
    if (chain.empty()) return headers.get("x-real-ip");
    const auto stranger = std::ranges::find_if(chain | std::views::reverse, [&config](std::string_view entry) {
        return !is_trusted_proxy(config, text::trim(entry));
    });
    return stranger != chain.rend() ? *stranger : chain.front();
}

Extracted<std::string> body_of_type(Request& request, std::string_view media_type, std::string_view refusal) {
    if (request.media_type() != media_type) {
        return std::unexpected(text_answer(Status::unsupported_media_type, refusal));
    }
    auto body = request.read_body();
    if (!body) return std::unexpected(body.error());
    return std::move(*body);
}

Response refusal(Status status, std::string_view message, const json::Error& error) {
    return text_answer(status, fmt::format("{}: {}", message, error.message_with_path()));
}

}  // namespace

std::optional<SignedInUser> session_from_request(const AppState& app, const Request& request) {
    auto id = session_id_from_cookies(request.headers);
    if (!id) return std::nullopt;
    auto session = try_load_session(app, *id);
    if (!session) throw SessionStoreUnreachable(session.error().message);
    if (!*session) return std::nullopt;
    return SignedInUser{std::move(*id), std::move(*session)};
}

std::string ensure_csrf_token(const AppState& app, const SignedInUser& user) {
    if (!user.session->csrf_token.empty()) return user.session->csrf_token;

    const std::string token = crypto::random_base64_token();
    const auto stored = update_session(app, user.session_id, [&token](UserSession& session) {
        // Another page may have got there first, and holds the token that it made.
        if (session.csrf_token.empty()) session.csrf_token = token;
    });
    return stored ? stored->csrf_token : token;
}

std::string client_ip(const AppState& app, const Request& request) {
    if (request.peer.empty()) return "unknown";
    const auto forwarded =
        is_trusted_proxy(app.config, request.peer) ? forwarding_client(app.config, request.headers) : std::nullopt;
    return std::string(text::trim(forwarded.value_or(request.peer)).substr(0, max_client_ip_length));
}

bool has_bearer_token(const Request& request, std::string_view token) {
    // As sent: a blank after the token makes it another token.
    const std::string_view presented = request.headers.get_as_sent("authorization").value_or("");
    return !token.empty() && crypto::secrets_equal(presented, fmt::format("Bearer {}", token));
}

std::optional<std::string_view> phone_cookie(const Request& request) {
    const auto cookie = request.headers.get("x-veld-cookie");
    if (!cookie || cookie->empty()) return std::nullopt;
    return cookie;
}

namespace detail {

Extracted<std::string> form_body(Request& request) {
    return body_of_type(request, "application/x-www-form-urlencoded",
                        "Form requests must have `Content-Type: application/x-www-form-urlencoded`");
}

Extracted<std::string> json_body(Request& request) {
    return body_of_type(request, "application/json", "Expected request with `Content-Type: application/json`");
}

Response query_refusal(const json::Error& error) {
    return refusal(Status::bad_request, "Failed to deserialize query string", error);
}

Response form_refusal(const json::Error& error) {
    return refusal(Status::unprocessable_entity, "Failed to deserialize form body", error);
}

Response json_refusal(const json::Error& error) {
    if (!error.is_data()) return refusal(Status::bad_request, "Failed to parse the request body as JSON", error);
    return refusal(Status::unprocessable_entity, "Failed to deserialize the JSON body into the target type", error);
}

}  // namespace detail
}  // namespace kova::routes
