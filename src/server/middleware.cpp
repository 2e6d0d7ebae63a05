#include "server/middleware.hpp"

#include <chrono>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "platform/crypto.hpp"
#include "platform/http/compression.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "routes/handler.hpp"
#include "server/csrf.hpp"

namespace kova::server {
namespace {

using http::Request;
using http::Response;
using http::Status;

constexpr log::Target csrf_logger{"kova::csrf"};

constexpr std::string_view session_store_down_message =
    "KOVA est momentanément indisponible, réessaie dans un instant.";

std::optional<std::string_view> local_cookie_value(const http::Headers& headers) {
    for (const std::string_view header : headers.get_all("cookie")) {
        if (const auto value = http::find_cookie(header, "kova_local")) return value;
    }
    return std::nullopt;
}

// The cookie is for pictures and downloads, which cannot be given a header.
bool shows_token(const http::Headers& headers, std::string_view token) {
    const auto is_token = [token](std::optional<std::string_view> shown) {
        return shown && !token.empty() && crypto::secrets_equal(*shown, token);
    };
    return is_token(headers.get("x-kova-local")) || is_token(local_cookie_value(headers));
}

std::string content_security_policy(const AppState& app, std::string_view nonce) {
    const auto& analytics = app.config.analytics.script_origin;
    return fmt::format(
        "default-src 'self'; "
        "script-src 'self' 'nonce-{0}'{1}; "
        "style-src 'self' 'unsafe-inline'; "
        "img-src 'self' data: {2}; "
        "font-src 'self' data:; "
        "connect-src 'self' {3}{1}; "
        "frame-ancestors 'none'; "
        "form-action 'self'; "
        "base-uri 'self'; "
        "object-src 'none'",
        nonce, analytics ? " " + *analytics : "", app.school.tile_origin, app.school.hub_origin);
}

bool came_over_https(const Request& request) {
    return text::equals_ignoring_ascii_case(request.headers.get("x-forwarded-proto").value_or(request.scheme), "https");
}

Response csrf_refusal(std::string_view message) {
    return routes::text_answer(Status::forbidden, message)
        .with_header("cache-control", "no-store")
        .with_header("x-csrf-refused", "1");
}

}  // namespace

Response local_middleware(const AppState& app, Request& request, const http::Handler& next) {
    const bool guarded = request.path == "/api" || request.path.starts_with("/api/");
    if (guarded && !shows_token(request.headers, app.local_token)) return Status::forbidden;
    return next(request);
}

Response compression_middleware(const AppState&, Request& request, const http::Handler& next) {
    Response response = next(request);
    http::compress(request, response);
    return response;
}

Response timing_middleware(const AppState& app, Request& request, const http::Handler& next) {
    const SteadyTime start = app.clock.steady_now();
    Response response = next(request);
    const std::chrono::duration<double, std::milli> elapsed = app.clock.steady_now() - start;
    response.headers.set("server-timing", fmt::format("app;dur={:.1f}", elapsed.count()));
    return response;
}

Response csp_middleware(const AppState& app, Request& request, const http::Handler& next) {
    request.nonce = crypto::random_base64_token();
    Response response = next(request);

    http::Headers& headers = response.headers;
    headers.set("content-security-policy", content_security_policy(app, request.nonce));
    headers.set("x-content-type-options", "nosniff");
    headers.set("referrer-policy", "strict-origin-when-cross-origin");
    headers.set("permissions-policy", "camera=(), microphone=(), geolocation=(), interest-cohort=()");
    if (came_over_https(request)) {
        headers.set("strict-transport-security", "max-age=31536000; includeSubDomains; preload");
    }
    return response;
}

Response csrf_middleware(const AppState& app, Request& request, const http::Handler& next) {
    if (const auto refusal = same_origin_check(request.path, request.headers)) return csrf_refusal(*refusal);
    if (!needs_csrf_token(request.method, request.path)) return next(request);

    const auto user = routes::session_from_request(app, request);
    const auto expected = user ? std::optional<std::string_view>(user->session->csrf_token) : std::nullopt;
    const auto presented = request.headers.get("x-csrf-token");
    if (csrf_decision(request.method, request.path, expected, presented) != CsrfVerdict::refused) return next(request);

    csrf_logger.warn("write refused: no proof it came from a KOVA page",
                     {{"method", request.method}, {"path", request.path}, {"presented", presented.has_value()}});
    return csrf_refusal("Cette page a été ouverte il y a trop longtemps. Recharge-la, puis recommence.");
}

Response session_store_middleware(const AppState&, Request& request, const http::Handler& next) {
    try {
        return next(request);
    } catch (const routes::SessionStoreUnreachable&) {
        // The store has logged the failure already.
        return routes::store_outage_answer(session_store_down_message).with_header("cache-control", "no-store");
    }
}

Response no_store_middleware(const AppState& app, Request& request, const http::Handler& next) {
    if (!request.path.starts_with("/api/")) return next(request);

    std::optional<ActiveRequestGuard> activity;
    if (const auto user = routes::session_from_request(app, request)) {
        activity.emplace(app.user_activity.mark_user_active(user->session->user_id));
    }
    Response response = next(request);
    if (!response.headers.contains("cache-control")) response.headers.add("cache-control", "private, no-store");
    return response;
}

}  // namespace kova::server
