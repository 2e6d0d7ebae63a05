#include "server/csrf.hpp"

#include "platform/crypto.hpp"
#include "platform/text.hpp"

namespace kova::server {
namespace {

bool is_safe_method(std::string_view method) {
    return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE";
}

bool is_csrf_exempt(std::string_view path) {
    return path == "/api/sync/ingest" || path == "/api/mobile/pair" || path == "/api/internal/signal-outbox" ||
           path == "/auth/login-stream";
}

bool comes_from_another_site(std::string_view path, const http::Headers& headers) {
    // These are GETs that set or clear the session cookie, and a browser sends no Origin with a GET.
    if (path == "/auth/logout" || path == "/auth/handoff" || path == "/api/pair/poll") {
        const auto site = headers.get("sec-fetch-site");
        return site == "same-site" || site == "cross-site";
    }
    return path == "/auth/login-stream" && origin_is_foreign(headers.get("origin"), headers.get("host"));
}

}  // namespace

std::optional<std::string_view> same_origin_check(std::string_view path, const http::Headers& headers) {
    if (comes_from_another_site(path, headers)) return "Cette action doit partir de KOVA, pas d'un autre site.";
    return std::nullopt;
}

bool origin_is_foreign(std::optional<std::string_view> origin, std::optional<std::string_view> host) {
    if (!origin) return false;
    if (!host || text::equals_ignoring_ascii_case(*origin, "null")) return true;
    const auto halves = text::split_once(*origin, "://");
    return !text::equals_ignoring_ascii_case(halves ? halves->after : *origin, *host);
}

bool needs_csrf_token(std::string_view method, std::string_view path) {
    return !is_safe_method(method) && !is_csrf_exempt(path);
}

CsrfVerdict csrf_decision(std::string_view method, std::string_view path, std::optional<std::string_view> session_token,
                          std::optional<std::string_view> presented_token) {
    if (!needs_csrf_token(method, path) || !session_token) return CsrfVerdict::exempt;
    const bool matches =
        presented_token && !session_token->empty() && crypto::secrets_equal(*presented_token, *session_token);
    return matches ? CsrfVerdict::matched : CsrfVerdict::refused;
}

}  // namespace kova::server
