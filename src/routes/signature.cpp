#include "routes/signature.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cache/keys.hpp"
#include "core/signature/capture.hpp"
#include "core/signature/signing.hpp"
#include "core/signature/svg.hpp"
#include "modules/signature/signing.hpp"
#include "modules/signature/stored_captures.hpp"
#include "platform/log.hpp"
#include "routes/page.hpp"

namespace kova::routes {
namespace {

namespace sig = kova::signature;

constexpr log::Target logger{"kova::routes::signature"};
constexpr log::Target store_logger{"kova::modules::signature"};

constexpr Page page{.file = "signature/page.html",
                    .path = "/signature",
                    .title = "Signature",
                    .extra_entry = NavigationEntry{"/signature", "~", "Signature"},
                    .logger = logger,
                    .render_failure = "signature template render failed"};

// Saves cost a model of the gesture each.
constexpr std::uint64_t max_saves_an_hour = 30;
constexpr std::chrono::seconds save_window = std::chrono::hours(1);

struct CaptureEntry {
    std::int64_t captured_at = 0;
    std::int64_t expires_at = 0;
    std::string id;
    std::string pointer_type;
    CaptureSummary summary;
    std::string trace_svg;
    std::string velocity_svg;
};
KOVA_SORTED_RECORD(CaptureEntry, captured_at, expires_at, id, pointer_type, summary, trace_svg, velocity_svg);

struct CapturesAnswer {
    std::uint64_t expired = 0;
    std::uint64_t max = sig::max_captures;
    std::vector<CaptureEntry> signatures;
    bool stored = false;
};
KOVA_SORTED_RECORD(CapturesAnswer, expired, max, signatures, stored);

struct Refusal {
    std::string error;
    std::string message;
};
KOVA_SORTED_RECORD(Refusal, error, message);

constexpr std::string_view no_key_message =
    "Cette instance ne sait pas chiffrer les signatures : rien n'a été enregistré. Préviens l'administrateur.";

Response personal(Response answer) {
    return std::move(answer).with_header("cache-control", "no-store, must-revalidate");
}

CaptureEntry capture_entry(const StoredCapture& stored) {
    return {.captured_at = stored.captured_at,
            .expires_at = stored.expires_at,
            .id = sig::gesture_digest(stored.capture),
            .pointer_type = stored.capture.pointer_type,
            .summary = sig::summarize_capture(stored.capture),
            .trace_svg = sig::render_trace_svg(stored.capture),
            .velocity_svg = sig::render_velocity_svg(stored.capture)};
}

Response captures_answer(const sig::CaptureBook& book) {
    CapturesAnswer answer{.expired = book.expired, .stored = !book.captures.empty()};
    std::ranges::transform(book.captures, std::back_inserter(answer.signatures), capture_entry);
    return personal(json_answer(answer));
}

Response refusal(Status status, std::string_view code, std::string_view message) {
    return json_answer(Refusal{std::string(code), std::string(message)}, status);
}

Response no_key() {
    return refusal(Status::service_unavailable, "no_key", no_key_message);
}

Response store_down() {
    return with_store_outage_retry(refusal(Status::service_unavailable, "unavailable", signatures_unavailable_text));
}

Response unusable(std::string_view message) {
    return refusal(Status::unprocessable_entity, "unusable", message);
}

/// Whether the gesture can be signed, as a refusal when it cannot.
std::optional<Response> gesture_refusal(const SignatureCapture& capture) {
    try {
        const auto signable = sig::check_signable(capture);
        if (signable) return std::nullopt;
        const auto reason = sig::gesture_error_message(signable.error());
        logger.info("signature: the gesture cannot be signed with", {{"error", reason}});
        return unusable(
            fmt::format("Ce geste n'a pas pu être modélisé : {} Réessaie en signant plus posément.", reason));
    } catch (const std::exception& failure) {
        logger.error("signature: checking the gesture panicked", {{"error", failure.what()}});
        return unusable("Vérification du geste impossible.");
    }
}

/// When a capture saved at `now` lapses, held at the largest time rather than wrapping.
std::int64_t expiry(std::int64_t now, std::chrono::seconds lifetime) {
    constexpr auto latest = std::numeric_limits<std::int64_t>::max();
    const auto seconds = std::max<std::int64_t>(lifetime.count(), 0);
    return now > latest - seconds ? latest : now + seconds;
}

Response list_captures(const AppState& app, const std::string& user_id) {
    return captures_answer(sig::read_stored_captures(app, user_id));
}

Response save_capture(const AppState& app, Request& request, const std::string& user_id) {
    auto body = request.read_body();
    if (!body) return body.error();
    auto capture = json::read<SignatureCapture>(*body);
    if (!capture) {
        logger.debug("signature payload rejected", {{"error", capture.error().message}});
        return text_answer(Status::bad_request, "Capture illisible.");
    }
    if (app.cache.incr_with_ttl(keys::signature_writes(user_id), save_window) > max_saves_an_hour) {
        return text_answer(Status::too_many_requests, "Trop d'enregistrements d'affilée.");
    }
    if (const auto reason = sig::validate_capture(*capture)) {
        return refusal(Status::unprocessable_entity, sig::reject_code(*reason), sig::reject_message(*reason));
    }
    if (auto refused = gesture_refusal(*capture)) return std::move(*refused);
    if (!app.config.signature_vault) return no_key();

    const auto now = app.clock.unix_seconds();
    StoredCapture stored{
        .capture = std::move(*capture), .captured_at = now, .expires_at = expiry(now, app.config.signature_ttl)};
    const auto turn = sig::hold_captures(app, user_id);
    if (!turn) return store_down();
    auto book = sig::edit_stored_captures(app, user_id);
    if (book.store_failed) return store_down();
    if (sig::add_capture(book.captures, std::move(stored)) == sig::AddOutcome::too_many) {
        return refusal(Status::conflict, "too_many",
                       fmt::format("Tu gardes déjà {} signatures. Supprimes-en une avant d'en enregistrer une autre.",
                                   sig::max_captures));
    }
    const auto written = sig::store_captures(app, user_id, book);
    if (!written) return written.error() == sig::StoreRefusal::store_failed ? store_down() : no_key();
    return captures_answer(book);
}

Response erase_captures(const AppState& app, const std::string& user_id) {
    const auto turn = sig::hold_captures(app, user_id);
    if (!turn) return store_down();
    const bool erased =
        app.cache.try_del(keys::signature_trace(user_id)) && app.cache.try_del(keys::signature_writes(user_id));
    return erased ? captures_answer({}) : store_down();
}

}  // namespace

std::optional<SignedInUser> signature_session(const AppState& app, const Request& request) {
    auto user = session_from_request(app, request);
    if (!user) return std::nullopt;
    if (!sig::is_signature_user(app, user->session->user_id)) return std::nullopt;
    return user;
}

Response signature_api(const AppState& app, Request& request) {
    const auto user = signature_session(app, request);
    if (!user) return Status::not_found;
    const auto& user_id = user->session->user_id;
    if (request.method == "GET" || request.method == "HEAD") return list_captures(app, user_id);
    if (request.method == "POST") return save_capture(app, request, user_id);
    if (request.method == "DELETE") return erase_captures(app, user_id);
    return Status::not_found;
}

Response delete_capture(const AppState& app, Request& request) {
    const auto user = signature_session(app, request);
    if (!user || request.method != "DELETE") return Status::not_found;
    const auto& user_id = user->session->user_id;
    const auto turn = sig::hold_captures(app, user_id);
    if (!turn) return store_down();
    auto book = sig::edit_stored_captures(app, user_id);
    if (book.store_failed) return store_down();
    sig::remove_capture(book.captures, request.parameter("id"));
    const auto stored = sig::store_captures(app, user_id, book);
    if (!stored && stored.error() == sig::StoreRefusal::store_failed) return store_down();
    if (!stored) {
        store_logger.error("signature: suppression non écrite", {{"error", "no_key"}});
        return captures_answer(sig::edit_stored_captures(app, user_id));
    }
    return captures_answer(book);
}

Response signature_page(const AppState& app, Request& request) {
    if (request.method != "GET" && request.method != "HEAD") return Status::not_found;
    const auto user = signature_session(app, request);
    if (!user) return Status::not_found;
    return personal(framed_page(app, request, page, *user,
                                {{"version", sig::capture_version},
                                 {"max_points", sig::max_capture_points},
                                 {"max_captures", sig::max_captures}}));
}

}  // namespace kova::routes
