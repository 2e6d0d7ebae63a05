#include "auth/sso_login.hpp"

#include <ranges>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "auth/portal_cookies.hpp"
#include "auth/sso_browser.hpp"
#include "auth/sso_hosts.hpp"
#include "platform/http/status_text.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "state/app_state.hpp"

namespace kova {
namespace {

using Kind = SignInError::Kind;
using Page = SignInResult<http::Reply>;

constexpr log::Target logger{"kova::auth"};

constexpr std::string_view sign_in_path = "/OpDotNet/Noyau/Login.aspx?auth=SAMLv2ProviderConfiguration";
constexpr int first_automatic_step = 6;
constexpr int last_automatic_step = 15;

void log_status(int step, const http::Reply& reply) {
    logger.debug(fmt::format("Step {} status: {}", step, http::status_text(reply.status)));
}

Page land(int step, http::Result reply) {
    if (!reply) return sign_in_failure(Kind::http, std::move(reply.error().message));
    logger.info(fmt::format("Step {} landed on: {} (status {})", step, loggable_url(reply->url.text()), reply->status));
    return std::move(*reply);
}

Page follow_and_land(SsoBrowser& browser, int step, http::Result first) {
    if (first) log_status(step, *first);
    auto page = browser.follow_redirects(std::move(first), max_sso_redirects, [](int status, const std::string& to) {
        logger.debug(fmt::format("  -> Redirect {} to {}", status, loggable_url(to)));
    });
    return page ? land(step, std::move(*page)) : page;
}

Page open_sign_in_page(SsoBrowser& browser, const std::string& origin) {
    // The front page is fetched for the cookies that it sets.
    logger.info(fmt::format("Step 1: GET {}", origin));
    auto front = browser.get(origin);
    if (!front) return sign_in_failure(Kind::http, std::move(front.error().message));
    log_status(1, *front);

    const std::string address = origin + std::string(sign_in_path);
    logger.info(fmt::format("Step 2: GET {}", loggable_url(address)));
    return follow_and_land(browser, 2, browser.get(address));
}

Page post_saml_request(SsoBrowser& browser, const http::Reply& page) {
    const auto form = parse_saml_request_form(page.text());
    if (!form) return std::unexpected(form.error());
    logger.info(fmt::format("Step 3: POST SAMLRequest to IdP: {} ({} fields)", loggable_url(form->action),
                            form->fields.size()));
    return follow_and_land(browser, 3, browser.submit(*form));
}

/// The CAS answers a wrong password with its login form again. Posting that form too would count a second failure
/// against the student, so the walk ends there.
Page refuse_password_again(const School& school, Page page) {
    if (page && refuses_credentials(school, *page)) return sign_in_failure(Kind::auth, "CAS login form shown again");
    return page;
}

Page post_credentials(SsoBrowser& browser, const School& school, const http::Reply& page,
                      const Credentials& credentials) {
    auto form = parse_cas_form(page.text(), page.url.text());
    if (!form) return std::unexpected(form.error());
    const std::string shown_action = loggable_url(form->action);
    if (!is_cas_host(school, form->action)) {
        return sign_in_failure(Kind::auth, fmt::format("Login form outside the CAS: {}", shown_action));
    }

    form->fields.insert({{"username", ""}, {"password", ""}});
    logger.info(fmt::format("Step 4: POST credentials to CAS: {} ({} fields)", shown_action, form->fields.size()));
    return refuse_password_again(school, land(5, browser.submit_credentials(*form, credentials, {max_sso_redirects})));
}

std::optional<SsoForm> next_automatic_form(const http::Reply& page) {
    const std::string markup = page.text();
    auto form = parse_saml_response_form(markup);
    if (!form) form = parse_auto_form(markup, page.url.text());
    if (!form || form->fields.empty()) return std::nullopt;
    return std::move(*form);
}

/// Goes through the consent pages and the forms that post themselves, for as long as there are any.
Page submit_automatic_forms(SsoBrowser& browser, const School& school, Page page) {
    SsoForm previous;
    for (int step = first_automatic_step; page && step <= last_automatic_step; ++step) {
        auto form = next_automatic_form(*page);
        if (!form) {
            logger.debug(fmt::format("Step {}: No more auto-submit forms found", step));
            break;
        }
        // The student's credentials are typed once, by the walk's own step, and only there.
        if (leads_to_cas(school, form->action) || asks_for_password(page->text())) {
            logger.debug(fmt::format("Step {}: Form to the CAS or for a password left unsent", step));
            break;
        }
        const auto names = form->field_names();
        if (form->action == previous.action && names == previous.field_names()) {
            logger.warn(fmt::format("Step {}: Loop detected (same action + fields), breaking. Fields: {}", step,
                                    text::join(names, ",")));
            break;
        }
        logger.info(fmt::format("Step {}: Auto-submit form to {} ({} fields: {})", step, loggable_url(form->action),
                                names.size(), names));
        page = refuse_password_again(school, land(step, browser.submit(*form, {max_sso_redirects})));
        previous = std::move(*form);
    }
    return page;
}

SignInResult<std::shared_ptr<const AuthSessionInner>> portal_session(const School& school, const SsoBrowser& browser,
                                                                     const http::Reply& last_page) {
    // The portal hands out its session cookie before anybody signs in, so only the walk's end tells success.
    if (last_page.url.host() != school.portal_host) {
        return sign_in_failure(Kind::auth,
                               "Sign-on ended away from the portal, on " + loggable_url(last_page.url.text()));
    }
    auto cookies = portal_cookie_map(school, browser.cookies());
    if (!cookies) return sign_in_failure(Kind::auth, "No session cookies obtained after auth flow");

    const auto keys = std::views::keys(*cookies);
    const std::vector<std::string> names(keys.begin(), keys.end());
    if (!cookies->contains("ASP.NET_SessionId")) {
        logger.warn(fmt::format("No ASP.NET_SessionId cookie found, auth may have failed. Cookies: {}", names));
    }
    logger.info(fmt::format("Auth successful, got {} cookies: {}", names.size(), names));
    return AuthSessionInner::make(std::move(*cookies), school.portal_origin);
}

}  // namespace

SignInResult<std::shared_ptr<const AuthSessionInner>> sso_login(const AppState& app, const Credentials& credentials) {
    SsoBrowser browser(app);
    Page page = open_sign_in_page(browser, app.school.portal_origin);
    if (page) page = post_saml_request(browser, *page);
    if (page) page = post_credentials(browser, app.school, *page, credentials);
    page = submit_automatic_forms(browser, app.school, std::move(page));
    if (!page) return std::unexpected(std::move(page.error()));
    return portal_session(app.school, browser, *page);
}

}  // namespace kova
