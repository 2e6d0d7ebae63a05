#include "routes/sync.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "cache/keys.hpp"
#include "modules/grades/sync.hpp"
#include "platform/crypto.hpp"
#include "platform/json/json.hpp"
#include "platform/text.hpp"
#include "routes/extractors.hpp"
#include "routes/page.hpp"
#include "templates/embedded.hpp"

namespace kova::routes {
namespace {

constexpr Page sync{.file = "sync/page.html",
                    .path = "/sync",
                    .title = "Sync sans mot de passe",
                    .logger = log::Target{"kova::routes::sync"},
                    .render_failure = "sync template render failed"};

constexpr std::string_view sync_cookie_name = "kova_sync";
constexpr std::chrono::days sync_cookie_lifetime{400};
constexpr std::size_t max_port_digits = 5;
// A browser keeps its token, so only a first visit takes a new one: a class that opens the page together from a
// campus behind one address is served, while a stranger who drops the cookie can file few reports.
constexpr std::uint64_t max_new_tokens = 20;
constexpr std::chrono::minutes new_tokens_window{1};

bool is_host_character(char c) {
    return text::is_ascii_alnum(c) || c == '-' || c == '.';
}

/// "name", "name:port", "[v6]" or "[v6]:port": what may stand in a script's address, and nothing more.
bool is_host_and_port(std::string_view text) {
    std::string_view host = text;
    std::string_view port;
    if (text.starts_with('[')) {
        const auto closed = text::split_once(text, "]");
        if (!closed) return false;
        const std::string_view inside = closed->before.substr(1);
        if (inside.empty() ||
            !std::ranges::all_of(inside, [](char c) { return text::is_ascii_hex(c) || c == ':' || c == '.'; })) {
            return false;
        }
        if (closed->after.empty()) return true;
        const auto rest = text::strip_prefix(closed->after, ":");
        if (!rest) return false;
        port = *rest;
        host = "v6";
    } else if (const auto halves = text::split_once(text, ":")) {
        host = halves->before;
        port = halves->after;
        if (port.empty()) return false;
    }
    const bool port_ok = port.empty() || (text::is_digits(port) && port.size() <= max_port_digits);
    return port_ok && !host.empty() && std::ranges::all_of(host, is_host_character);
}

/// Refuses a new token past the limit, and while they cannot be counted: each may come to hold a stored report.
std::optional<Response> new_token_refusal(const AppState& app, const Request& request) {
    const auto count =
        app.cache.try_incr_with_ttl(keys::sync_tokens_issued(client_ip(app, request)), new_tokens_window);
    if (!count) return store_outage_answer("Le service est momentanément indisponible, réessaie dans un instant.");
    if (*count <= max_new_tokens) return std::nullopt;
    return text_answer(Status::too_many_requests,
                       "Trop de nouvelles synchros depuis cette adresse : réessaie dans une minute.")
        .with_header("retry-after", fmt::format("{}", std::chrono::seconds(new_tokens_window).count()));
}

std::string bookmarklet(std::string_view origin, std::string_view token) {
    return fmt::format(
        "javascript:(function(){{var s=document.createElement('script');s.src='{}/static/sync-bookmarklet.js?t={}"
        "&_='+Date.now();document.body.appendChild(s);}})();",
        origin, token);
}

std::string cookie_for(std::string_view token) {
    return fmt::format("{}={}; Path=/; HttpOnly; Secure; SameSite=Lax; Max-Age={}", sync_cookie_name, token,
                       std::chrono::seconds(sync_cookie_lifetime).count());
}

/// The bookmarklet posts from the portal's pages, and must be able to read why a post was refused and when to try
/// again.
Response for_any_origin(Response answer) {
    return std::move(answer)
        .with_header("access-control-allow-origin", "*")
        .with_header("access-control-expose-headers", "Retry-After");
}

Response retry_later(Status status, std::string_view message, std::chrono::seconds retry_after) {
    return text_answer(status, message).with_header("retry-after", fmt::format("{}", retry_after.count()));
}

Response gate_refusal(const FairGate::Refused& refused) {
    switch (refused.reason) {
        case FairGate::Refusal::client_busy:
            return retry_later(Status::too_many_requests, "too many posts at once", refused.retry_after);
        case FairGate::Refusal::allowance_spent:
            return retry_later(Status::too_many_requests, "too much reading, retry later", refused.retry_after);
        case FairGate::Refusal::no_place:
            return retry_later(Status::service_unavailable, "busy, retry shortly", refused.retry_after);
    }
    std::unreachable();
}

Response ingest_refusal(const grades::IngestFailure& failure) {
    using enum grades::IngestRefusal;
    switch (failure.reason) {
        case unknown_token: return text_answer(Status::forbidden, "unknown token");
        case sender_too_long: return text_answer(Status::payload_too_large, "name or user_id too long");
        case unreadable_page: return text_answer(Status::bad_request, "unreadable grades_html");
        case report_too_large: return text_answer(Status::payload_too_large, "too many grades");
        case busy: return retry_later(Status::service_unavailable, "busy, retry shortly", failure.retry_after);
        case allowance_spent:
            return retry_later(Status::too_many_requests, "too much reading, retry later", failure.retry_after);
    }
    std::unreachable();
}

}  // namespace

std::optional<std::string_view> sync_cookie(const Request& request) {
    const auto value = http::find_cookie(request.headers.get("cookie").value_or(""), sync_cookie_name);
    if (!value || !grades::is_sync_token(*value)) return std::nullopt;
    return value;
}

std::string request_origin(const AppState& app, const Request& request) {
    if (const auto host = request.headers.get("host"); host && is_host_and_port(*host)) {
        return fmt::format("https://{}", *host);
    }
    if (app.config.public_url.empty()) return "http://" + app.config.listen_addr;
    return std::string(text::trim_end(app.config.public_url, "/"));
}

Response sync_page(const AppState& app, Request& request) {
    const auto cookie = sync_cookie(request);
    if (!cookie) {
        if (auto refusal = new_token_refusal(app, request)) return std::move(*refusal);
    }
    const std::string token = cookie ? std::string(*cookie) : crypto::random_uuid();
    grades::keep_sync_token(app, token);
    auto page = public_page(
        app, request, sync,
        {{"bookmarklet", bookmarklet(request_origin(app, request), token)}, {"portal_host", app.school.portal_host}});
    if (page.status != Status::ok) return page;
    return std::move(page).with_cookie(cookie_for(token)).with_header("cache-control", "no-store, must-revalidate");
}

Response sync_ingest(const AppState& app, Request& request) {
    // Taken before the body is read, so that a client that has its posts under way already, or has spent its reading
    // time, costs nothing more.
    auto ticket = app.posted_page_reads.reserve(client_ip(app, request));
    if (!ticket) return for_any_origin(gate_refusal(ticket.error()));
    auto body = request.read_body();
    if (!body) return for_any_origin(body.error());
    const auto posted = json::read<SyncIngest>(*body);
    if (!posted || !text::is_valid_utf8(*body)) return for_any_origin(text_answer(Status::bad_request, "bad json"));
    const auto filed = grades::ingest_sync(app, *posted, std::move(*ticket));
    return for_any_origin(filed ? Response(Status::no_content) : ingest_refusal(filed.error()));
}

Response sync_grades(const AppState& app, Request& request) {
    const auto token = sync_cookie(request);
    if (!token) return Status::unauthorized;
    const auto report = grades::synced_report(app, *token);
    return report ? json_answer(*report) : Response(Status::no_content);
}

Response sync_bookmarklet_script(const AppState& app, Request& /*request*/) {
    static const auto script = std::ranges::find(embedded_templates(), "sync/bookmarklet.js", &EmbeddedFile::name);
    // The script is a function of the portal's host, which only the server knows.
    return Response(
               Status::ok, "application/javascript; charset=utf-8",
               fmt::format("{}({});\n", text::trim_end(script->bytes, "\n; "), json::write(app.school.portal_host)))
        .with_header("cache-control", "no-store");
}

}  // namespace kova::routes
