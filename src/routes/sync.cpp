#include "routes/sync.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "modules/grades/sync.hpp"
#include "platform/crypto.hpp"
#include "platform/json/json.hpp"
#include "platform/text.hpp"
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

Response for_any_origin(Response answer) {
    return std::move(answer)
        .with_header("access-control-allow-origin", "*")
        .with_header("access-control-expose-headers", "Retry-After");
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
    const std::string token = cookie ? std::string(*cookie) : crypto::random_uuid();
    grades::keep_sync_token(app, token);
    auto page = public_page(
        app, request, sync,
        {{"bookmarklet", bookmarklet(request_origin(app, request), token)}, {"portal_host", app.school.portal_host}});
    if (page.status != Status::ok) return page;
    return std::move(page).with_cookie(cookie_for(token)).with_header("cache-control", "no-store, must-revalidate");
}

Response sync_ingest(const AppState& app, Request& request) {
    auto body = request.read_body();
    if (!body) return for_any_origin(body.error());
    const auto posted = json::read<SyncIngest>(*body);
    if (!posted || !text::is_valid_utf8(*body)) return for_any_origin(text_answer(Status::bad_request, "bad json"));
    switch (grades::ingest_sync(app, *posted)) {
        case grades::IngestOutcome::stored: return for_any_origin(Status::no_content);
        case grades::IngestOutcome::unknown_token:
            return for_any_origin(text_answer(Status::forbidden, "unknown token"));
        case grades::IngestOutcome::unreadable_page:
            return for_any_origin(text_answer(Status::bad_request, "unreadable grades_html"));
        case grades::IngestOutcome::busy: return for_any_origin(busy_answer("busy, retry shortly"));
    }
    std::unreachable();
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
