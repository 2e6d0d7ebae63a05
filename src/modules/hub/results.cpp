#include "modules/hub/results.hpp"

#include <utility>

#include <fmt/format.h>

#include "cache/keys.hpp"
#include "core/hub/answers.hpp"
#include "modules/hub/sign_on.hpp"
#include "platform/http/status_text.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "state/app_state.hpp"

namespace kova::hub {
namespace {

constexpr log::Target logger{"kova::modules::hub"};

constexpr std::size_t max_user_id_digits = 12;
constexpr auto patience = 40s;
constexpr auto results_lifetime = std::chrono::days(30);

std::optional<std::vector<HubUe>> fetch_hub_results(SsoBrowser& browser, const School& school,
                                                    const Credentials& credentials, std::string_view user_id) {
    const auto token = hub_sign_in(browser, school, credentials);
    if (!token) return std::nullopt;

    const auto reply = browser.get(fmt::format("{}/comp2/back/api/resultat_ue/{}", school.hub_origin, user_id),
                                   {{"Accept", "application/json"}, {"Authorization", "Bearer " + *token}});
    if (!reply) return std::nullopt;
    if (reply->is_redirect()) {
        logger.warn("Hub: resultat_ue renvoie vers la connexion, session perdue");
        return std::nullopt;
    }
    auto units = parse_hub_results(reply->text());
    if (units) return std::move(*units);
    logger.warn(fmt::format("Hub: resultat_ue illisible (HTTP {}): {}", http::status_text(reply->status),
                            units.error().message()));
    return std::nullopt;
}

}  // namespace

void hub_ues(const AppState& app, const Credentials& credentials, std::string_view user_id) {
    if (!text::is_digits(user_id) || user_id.size() > max_user_id_digits) {
        logger.warn("Hub: identifiant inattendu, rien demandé");
        return;
    }
    SsoBrowser browser(app, patience);
    const auto units = fetch_hub_results(browser, app.school, credentials, user_id);
    if (!units) {
        if (browser.timed_out()) logger.warn("Hub: trop long, abandonné");
    } else if (units->empty()) {
        logger.info(fmt::format("Hub: aucune UE pour {}", user_id));
    } else {
        logger.info(fmt::format("Hub: {} UE pour {}", units->size(), user_id));
        app.cache.set_json(keys::hub_results(user_id), *units, results_lifetime);
    }
}

}  // namespace kova::hub
