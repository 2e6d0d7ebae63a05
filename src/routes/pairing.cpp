#include "routes/pairing.hpp"

#include <optional>

#include "auth/session_store.hpp"
#include "modules/phone_pairing.hpp"
#include "platform/qr.hpp"
#include "platform/text.hpp"
#include "routes/page.hpp"

namespace kova::routes {
namespace {

constexpr Page pairing{.file = "pair/page.html", .path = "/pair", .title = "connexion depuis le téléphone"};
constexpr int qr_pixels = 240;

struct PollReply {
    bool ready = false;
    /// Only ever true.
    std::optional<bool> expired;
};
KOVA_SORTED_RECORD(PollReply, ready, expired | left_out_when_empty);

struct PairedReply {
    bool paired = true;
};
KOVA_RECORD(PairedReply, paired);

Response bad_token() {
    return text_answer(Status::bad_request, "bad token");
}

Response phone_refusal(pairing::PhoneRefusal refusal) {
    using enum pairing::PhoneRefusal;
    switch (refusal) {
        case expired: return text_answer(Status::gone, "code expiré ou déjà utilisé");
        case bad_cookie: return text_answer(Status::bad_request, "missing X-Veld-Cookie");
        case invalid_session: return text_answer(Status::unauthorized, "invalid VELD session");
        case store_failed: break;
    }
    return store_outage_answer("Réessaie dans un instant.");
}

}  // namespace

Response pair_page(const AppState& app, Request& request) {
    const std::string token = pairing::open_pairing(app);
    // Without a picture the code can still be typed.
    const std::string svg = qr::svg_of(pairing::qr_payload(token), qr_pixels).value_or("");
    return public_page(app, request, pairing, {{"token", token}, {"qr_svg", svg}});
}

Response pair_poll(const AppState& app, Request& request) {
    const auto query = read_query<PairTokenQuery>(request);
    if (!query) return query.error();
    if (!text::is_uuid_shaped(query->token)) return bad_token();
    const auto answer = pairing::poll_pairing(app, query->token);
    auto reply =
        json_answer(PollReply{.ready = answer.ready, .expired = answer.expired ? std::optional(true) : std::nullopt});
    if (!answer.ready) return reply;
    return std::move(reply).with_cookie(session_cookie(answer.session_id, answer.max_age, !app.local));
}

Response mobile_pair(const AppState& app, Request& request) {
    const auto form = read_form<MobilePairForm>(request);
    if (!form) return form.error();
    if (!text::is_uuid_shaped(form->token)) return bad_token();
    // An unusable cookie is refused by the pairing, once it has checked the code.
    const auto paired = pairing::pair_phone(app, *form, phone_cookie(request).value_or(""));
    return paired ? json_answer(PairedReply{}) : phone_refusal(paired.error());
}

}  // namespace kova::routes
