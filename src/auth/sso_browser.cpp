#include "auth/sso_browser.hpp"

#include <utility>

#include <fmt/format.h>

#include "auth/sso_hosts.hpp"
#include "platform/text.hpp"
#include "state/app_state.hpp"

namespace kova {
namespace {

using Kind = SignInError::Kind;

constexpr std::string_view too_many_redirects = "Too many redirects";

}  // namespace

SsoBrowser::SsoBrowser(const AppState& app, std::chrono::seconds patience)
    : app_(app), deadline_(app.clock.steady_now() + patience) {}

http::Result SsoBrowser::send(http::Outgoing request) {
    request.cookies = &cookies_;
    if (!request.redirects) request.redirects.emplace();
    if (deadline_) request.timeout = -app_.clock.elapsed_since(*deadline_);

    auto reply = app_.http.send(std::move(request));
    if (!reply && reply.error().kind == http::Failure::Kind::timeout) timed_out_ = true;
    return reply;
}

http::Result SsoBrowser::get(std::string address, http::Headers headers) {
    return send({.url = std::move(address), .headers = std::move(headers)});
}

http::Result SsoBrowser::submit(const SsoForm& form, http::Redirects redirects) {
    auto request = http::form_post(form.action, form.field_list());
    request.redirects = std::move(redirects);
    return send(std::move(request));
}

http::Result SsoBrowser::submit_credentials(const SsoForm& form, const Credentials& credentials,
                                            http::Redirects redirects) {
    // Views, so that the password is copied into the body alone, which the client wipes.
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    fields.reserve(form.fields.size() + 2);
    for (const auto& [name, value] : form.fields) {
        if (name != "username" && name != "password") fields.emplace_back(name, value);
    }
    fields.emplace_back("username", credentials.username);
    fields.emplace_back("password", credentials.password.view());

    auto request = http::form_post(form.action, fields);
    request.secret_body = true;
    request.redirects = std::move(redirects);
    return send(std::move(request));
}

std::optional<std::string> SsoBrowser::choose_identity_provider(const std::string& action) {
    const auto reply = send(http::form_post(action, {{"user_idp", app_.school.idp_entity_id}, {"Select", "Select"}}));
    return reply ? location_url(*reply) : std::nullopt;
}

SignInResult<http::Reply> SsoBrowser::follow_redirects(http::Result first, std::size_t max_answers,
                                                       const RedirectObserver& on_redirect) {
    http::Result reply = std::move(first);
    for (std::size_t answers = 1; reply && reply->is_redirect(); ++answers) {
        const auto location = reply->headers.get("Location");
        if (!location) {
            return sign_in_failure(Kind::parse, fmt::format("Redirect {} without Location header", reply->status));
        }
        auto target = resolve_url(*location, reply->url.text());
        if (!target) return std::unexpected(std::move(target.error()));

        if (on_redirect) on_redirect(reply->status, *target);
        if (answers == max_answers) return sign_in_failure(Kind::parse, std::string(too_many_redirects));
        reply = get(std::move(*target));
    }
    if (!reply) return sign_in_failure(Kind::http, std::move(reply.error().message));
    return std::move(*reply);
}

bool is_redirect_loop(const SignInError& error) {
    return error.detail == too_many_redirects;
}

bool refuses_credentials(const School& school, const http::Reply& page) {
    return is_sso_host(school, page.url.text(), {}) && asks_for_password(page.text());
}

std::optional<std::string> location_url(const http::Reply& reply) {
    const auto location = reply.headers.get("Location");
    if (!location) return std::nullopt;
    return resolve_url_lenient(*location, reply.url.text());
}

std::string short_url(std::string_view address, std::size_t characters) {
    return std::string(text::first_characters(loggable_url(address), characters));
}

}  // namespace kova
