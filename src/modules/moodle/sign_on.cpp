#include "modules/moodle/sign_on.hpp"

#include <utility>

#include <fmt/format.h>

#include "auth/sso_browser.hpp"
#include "auth/sso_hosts.hpp"
#include "core/moodle/launch_token.hpp"
#include "platform/log.hpp"
#include "state/app_state.hpp"

namespace kova::moodle {
namespace {

using Page = std::optional<http::Reply>;
using Token = std::optional<std::string>;

constexpr log::Target logger{"kova::modules::moodle"};

// Moodle only mixes the passport into a signature that we have no use for, so any five digits do.
constexpr std::string_view launch_path =
    "/admin/tool/mobile/launch.php?service=moodle_mobile_app&passport=48213&urlscheme=moodlemobile";
constexpr std::string_view shibboleth_path = "/auth/shibboleth/index.php";

constexpr std::size_t max_answers_before_cas = 10;
constexpr int first_automatic_step = 9;
constexpr int last_automatic_step = 15;

Token token_from_redirect(const http::Reply& reply) {
    const std::string_view location = reply.headers.get("Location").value_or("");
    if (!reply.is_redirect() || !(location.contains("moodlemobile://") || location.contains("token="))) {
        return std::nullopt;
    }
    logger.info("Moodle SSO: caught token redirect");
    return token_from_text(location);
}

Token token_from_launch(const http::Reply& reply) {
    if (auto token = token_from_redirect(reply)) return token;
    const std::string page = reply.text();
    if (auto token = token_from_text(page)) return token;
    return token_from_page(page);
}

class Walk {
public:
    explicit Walk(const AppState& app) : school_(app.school), browser_(app) {}

    Token run(const Credentials& credentials) {
        const auto wayf = enter_shibboleth();
        const auto provider = wayf ? choose_provider(*wayf) : std::nullopt;
        const Page login_page = provider ? open_login_page(*provider) : std::nullopt;
        Page page = login_page ? post_credentials(*login_page, credentials) : std::nullopt;
        return page ? return_to_moodle(std::move(*page)) : std::nullopt;
    }

private:
    [[nodiscard]] std::string moodle_launch_url() const { return school_.moodle_origin + std::string(launch_path); }
    [[nodiscard]] http::Redirects redirects() const { return sso_redirect_policy(school_, school_.moodle_host); }

    /// The address of the where-are-you-from page.
    std::optional<std::string> enter_shibboleth() {
        logger.info("Moodle SSO: step 0 - GET launch.php (set cookie)");
        if (!browser_.get(moodle_launch_url())) return std::nullopt;
        logger.debug("Moodle SSO: step 0 - tool_mobile_launch cookie set");

        logger.info("Moodle SSO: step 1 - GET shibboleth/index.php");
        const auto entry = browser_.get(school_.moodle_origin + std::string(shibboleth_path));
        const auto location = entry ? entry->headers.get("Location") : std::nullopt;
        if (!location) return std::nullopt;
        return resolve_url_lenient(*location, school_.moodle_origin);
    }

    /// The address at which the identity provider takes over.
    std::optional<std::string> choose_provider(const std::string& wayf) {
        logger.debug("Moodle SSO: step 2 - GET WAYF");
        auto page = browser_.get(wayf);
        if (page && page->is_redirect()) {
            const auto moved = location_url(*page);
            if (!moved) return std::nullopt;
            page = browser_.get(*moved);
        }
        const auto action = page ? form_action_url(page->text(), wayf) : std::nullopt;
        if (!action) return std::nullopt;

        logger.debug("Moodle SSO: step 3 - POST WAYF to select IdP");
        return browser_.choose_identity_provider(*action);
    }

    Page open_login_page(const std::string& provider) {
        logger.debug("Moodle SSO: following redirects to CAS...");
        const auto log_redirect = [](int /*status*/, const std::string& target) {
            logger.debug("Moodle SSO: redirect to " + short_url(target));
        };
        auto page = browser_.follow_redirects(browser_.get(provider), max_answers_before_cas, log_redirect);
        if (page) return std::move(*page);
        if (is_redirect_loop(page.error())) logger.warn("Moodle SSO: too many redirects");
        return std::nullopt;
    }

    Page post_credentials(const http::Reply& login_page, const Credentials& credentials) {
        const auto form = parse_cas_form_unescaped(login_page.text(), login_page.url.text());
        if (!form) return std::nullopt;
        if (!is_cas_host(school_, form->action)) {
            logger.warn("Moodle SSO: login form outside the CAS, giving up");
            return std::nullopt;
        }
        logger.info("Moodle SSO: POST CAS credentials");
        auto page = browser_.submit_credentials(*form, credentials, redirects());
        if (!page) return std::nullopt;
        logger.info("Moodle SSO: after CAS, landed on " + short_url(page->url.text()));
        return std::move(*page);
    }

    Token return_to_moodle(http::Reply page) {
        for (int step = first_automatic_step; step <= last_automatic_step; ++step) {
            const std::string& address = page.url.text();
            if (address.contains(school_.moodle_host) && !address.contains("Shibboleth.sso")) {
                logger.info(fmt::format("Moodle SSO: authenticated on Moodle at step {}", step));
                return launch_signed_in();
            }
            if (refuses_credentials(school_, page)) {
                logger.warn("Moodle SSO: credentials refused by the CAS");
                return std::nullopt;
            }
            auto form = parse_auto_form_unescaped(page.text(), address);
            if (!form || form->fields.empty()) break;

            Page next = submit_automatic_form(step, std::move(*form));
            if (!next) return std::nullopt;
            if (auto token = token_from_redirect(*next)) return token;
            page = std::move(*next);
            logger.info(fmt::format("Moodle SSO step {}: landed on {}", step, short_url(page.url.text())));
        }
        return launch_as_last_resort(page.url.text());
    }

    Page submit_automatic_form(int step, SsoForm form) {
        if (leads_to_cas(school_, form.action)) {
            logger.warn(fmt::format("Moodle SSO step {}: form to the CAS, giving up", step));
            return std::nullopt;
        }
        if (!is_sso_host(school_, form.action, school_.moodle_host)) {
            logger.warn(fmt::format("Moodle SSO step {}: form to an unknown host, giving up", step));
            return std::nullopt;
        }
        logger.debug(fmt::format("Moodle SSO step {}: submit form to {}", step, short_url(form.action, 80)));
        drop_reject_fields(form);
        auto page = browser_.submit(form, redirects());
        if (page) return std::move(*page);

        const http::Failure& failure = page.error();
        logger.warn(fmt::format("Moodle SSO step {}: {} failed: {}", step, failure.status ? "body read" : "POST",
                                failure.message));
        return std::nullopt;
    }

    http::Result launch() { return browser_.send({.url = moodle_launch_url(), .redirects = redirects()}); }

    Token launch_signed_in() {
        const auto page = launch();
        if (!page) return std::nullopt;
        if (auto token = token_from_launch(*page)) return token;
        logger.warn(
            fmt::format("Moodle SSO: on launch.php but couldn't extract token (body: {} chars)", page->body.size()));
        return std::nullopt;
    }

    Token launch_as_last_resort(const std::string& last_address) {
        if (last_address.contains(school_.moodle_host)) {
            const auto page = launch();
            if (!page) return std::nullopt;
            if (auto token = token_from_launch(*page)) return token;
        }
        logger.warn("Moodle SSO: failed. Final URL: " + short_url(last_address));
        return std::nullopt;
    }

    const School& school_;
    SsoBrowser browser_;
};

}  // namespace

std::optional<std::string> moodle_sso_login(const AppState& app, const Credentials& credentials) {
    return Walk(app).run(credentials);
}

}  // namespace kova::moodle
