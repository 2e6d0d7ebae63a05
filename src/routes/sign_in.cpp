#include "routes/sign_in.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "auth/session_store.hpp"
#include "cache/keys.hpp"
#include "modules/sign_in.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "records/requests.hpp"

namespace kova::routes {
namespace {

constexpr log::Target logger{"kova::routes::auth"};

constexpr std::uint64_t max_attempts = 10;
constexpr auto attempts_window = 60s;
constexpr std::size_t max_username_bytes = 128;
constexpr std::size_t max_password_bytes = 256;
constexpr std::string_view store_down_message =
    "La connexion est momentanément indisponible, réessaie dans un instant.";

/// Refuses an attempt past the limit, and every attempt while they cannot be counted: the limit must hold then too.
std::optional<Response> attempts_refusal(const AppState& app, const Request& request) {
    const std::string ip = client_ip(app, request);
    const auto count = app.cache.try_incr_with_ttl(keys::login_attempts(ip), attempts_window);
    if (!count) return store_outage_answer(store_down_message);
    if (*count <= max_attempts) return std::nullopt;
    logger.warn(fmt::format("Rate limit hit for login from ip={} (count={})", ip, *count));
    return text_answer(Status::too_many_requests, "Trop de tentatives. Réessaie dans une minute.");
}

std::optional<std::string_view> fault_in(const Credentials& credentials) {
    const auto& [username, password] = credentials;
    if (username.empty() || password.empty()) return "Missing credentials";
    if (username.size() > max_username_bytes || password.size() > max_password_bytes) return "Credentials too long";
    if (std::ranges::any_of(text::Characters(username), text::is_control)) return "Invalid username";
    return std::nullopt;
}

std::string_view line_for(SignInStep step) {
    switch (step) {
        case SignInStep::sign_on: return "1:Authentification CAS...";
        case SignInStep::profile: return "2:Chargement du profil...";
        case SignInStep::agenda: return "3:Initialisation agenda...";
        case SignInStep::services: return "4:Chargement iCal + Moodle...";
        case SignInStep::storing: return "5:Finalisation...";
    }
    std::unreachable();
}

std::string_view line_for(SignInFailure failure) {
    switch (failure) {
        case SignInFailure::sign_on: return "error:Identifiants incorrects ou service indisponible.";
        case SignInFailure::profile: return "error:Impossible de charger le profil.";
        case SignInFailure::storing: return "error:La session n'a pas pu être enregistrée, réessaie dans un instant.";
    }
    std::unreachable();
}

}  // namespace

Response login_stream(const AppState& app, Request& request) {
    auto form = read_form<LoginForm>(request);
    if (!form) return form.error();
    auto credentials = std::make_shared<const Credentials>(std::move(form->username), std::move(form->password));

    if (auto refusal = attempts_refusal(app, request)) return std::move(*refusal);
    if (const auto fault = fault_in(*credentials)) return text_answer(Status::bad_request, *fault);

    return event_stream_answer([&app, credentials = std::move(credentials)](const SendEvent& send) mutable {
        const auto session_id = sign_in(app, std::move(credentials), [&](SignInStep step) { send(line_for(step)); });
        if (!session_id) return send(line_for(session_id.error()));
        const auto token = offer_hand_off(app, *session_id);
        send(token ? "done:" + *token : std::string(line_for(SignInFailure::storing)));
    });
}

Response handoff(const AppState& app, Request& request) {
    const auto query = read_query<HandoffQuery>(request);
    if (!query) return query.error();
    if (!text::is_uuid_shaped(query->t)) return text_answer(Status::bad_request, "Invalid handoff token");

    const auto id = redeem_hand_off(app, query->t);
    if (!id) return store_outage_answer(store_down_message);
    if (!*id) return text_answer(Status::unauthorized, "Session expirée, reconnecte-toi.");
    const auto session = try_load_session(app, **id);
    if (!session) return store_outage_answer(store_down_message);
    if (!*session) return text_answer(Status::unauthorized, "Session introuvable.");
    return redirect("/planning").with_cookie(session_cookie(**id, remaining_session_ttl(app, **session), !app.local));
}

Response logout(const AppState& app, Request& request) {
    if (const auto id = session_id_from_cookies(request.headers)) sign_out(app, *id);
    return redirect("/").with_cookie(clear_session_cookie(!app.local));
}

}  // namespace kova::routes
