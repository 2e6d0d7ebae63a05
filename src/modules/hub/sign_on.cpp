#include "modules/hub/sign_on.hpp"

#include <utility>

#include <fmt/format.h>

#include "auth/sso_hosts.hpp"
#include "core/hub/answers.hpp"
#include "platform/log.hpp"

namespace kova::hub {
namespace {

using Page = std::optional<http::Reply>;

constexpr log::Target logger{"kova::modules::hub"};

constexpr std::size_t max_walked_answers = 12;
constexpr int max_automatic_forms = 8;

std::nullopt_t give_up(std::string_view reason, log::Fields fields = {}) {
    logger.warn(reason, fields);
    return std::nullopt;
}

std::string login_api(const School& school) {
    return school.hub_origin + "/comp2/back/api/login";
}

Page hub_redirect_walk(SsoBrowser& browser, const std::string& start) {
    auto page = browser.follow_redirects(browser.get(start), max_walked_answers);
    if (page) return std::move(*page);
    return is_redirect_loop(page.error()) ? give_up("Hub SSO: trop de redirections") : std::nullopt;
}

Page open_login_page(SsoBrowser& browser, const School& school) {
    const auto probe = browser.get(login_api(school), {{"Accept", "application/json"}});
    if (!probe) return std::nullopt;
    const auto sent_to = probe->is_redirect() ? location_url(*probe) : std::nullopt;
    const std::string entry = fmt::format("{0}/Shibboleth.sso/Login?target={0}/comp2/", school.hub_origin);

    Page page = hub_redirect_walk(browser, sent_to.value_or(entry));
    if (!page || !page->body.contains("user_idp")) return page;

    const auto action = form_action_url(page->text(), page->url.text());
    if (!action) return std::nullopt;
    logger.debug("Hub SSO: POST WAYF");
    const auto provider = browser.choose_identity_provider(*action);
    return provider ? hub_redirect_walk(browser, *provider) : std::nullopt;
}

Page post_credentials(SsoBrowser& browser, const School& school, const http::Reply& login_page,
                      const Credentials& credentials) {
    const auto form = parse_cas_form_unescaped(login_page.text(), login_page.url.text());
    if (!form) return std::nullopt;
    if (!is_cas_host(school, form->action)) return give_up("Hub SSO: formulaire de connexion hors du CAS, abandon");

    logger.info("Hub SSO: POST CAS");
    auto page = browser.submit_credentials(*form, credentials, sso_redirect_policy(school, school.hub_host));
    return page ? Page(std::move(*page)) : std::nullopt;
}

Page return_to_hub(SsoBrowser& browser, const School& school, http::Reply page) {
    for (int step = 0; !is_hub_page(school, page.url.text()); ++step) {
        if (step == max_automatic_forms) return give_up("Hub SSO: jamais revenu sur le hub");
        if (refuses_credentials(school, page)) return give_up("Hub SSO: identifiants refusés par le CAS");
        auto form = parse_auto_form_unescaped(page.text(), page.url.text());
        if (!form) return give_up("Hub SSO: bloqué sur " + short_url(page.url.text()));
        if (leads_to_cas(school, form->action)) return give_up("Hub SSO: formulaire vers le CAS, abandon");
        if (!is_sso_host(school, form->action, school.hub_host)) {
            return give_up("Hub SSO: formulaire vers un hôte inconnu, abandon");
        }

        logger.debug(fmt::format("Hub SSO step {}: formulaire vers {}", step, short_url(form->action, 80)));
        drop_reject_fields(*form);
        auto next = browser.submit(*form, sso_redirect_policy(school, school.hub_host));
        if (!next) return std::nullopt;
        page = std::move(*next);
    }
    return page;
}

std::optional<std::string> ask_for_token(SsoBrowser& browser, const School& school) {
    const auto reply = browser.send({
        .method = "POST",
        .url = login_api(school),
        .headers = {{"Accept", "application/json"}, {"X-Requested-With", "XMLHttpRequest"}},
    });
    if (!reply) return std::nullopt;
    if (reply->is_redirect()) return give_up("Hub SSO: session non ouverte après le SAML");
    if (auto token = parse_hub_token(reply->text())) return token;
    return give_up("Hub SSO: pas de jeton dans /api/login", {{"status", reply->status}});
}

}  // namespace

std::optional<std::string> hub_sign_in(SsoBrowser& browser, const School& school, const Credentials& credentials) {
    Page page = open_login_page(browser, school);
    if (page) page = post_credentials(browser, school, *page, credentials);
    if (page) page = return_to_hub(browser, school, std::move(*page));
    if (!page) return std::nullopt;

    if (auto token = parse_hub_token(page->text())) return token;
    return ask_for_token(browser, school);
}

}  // namespace kova::hub
