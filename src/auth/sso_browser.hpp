#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "auth/credentials.hpp"
#include "auth/sign_in_error.hpp"
#include "auth/sso_forms.hpp"
#include "platform/http/client.hpp"
#include "platform/http/cookie_jar.hpp"
#include "state/school.hpp"

namespace kova {

struct AppState;

/// Plays the student's browser for one walk through the single sign-on: it starts without cookies, keeps all that it is
/// given, and follows no redirect unless it is told to. For one thread at a time.
class SsoBrowser {
public:
    using RedirectObserver = std::function<void(int status, const std::string& target)>;

    explicit SsoBrowser(const AppState& app) : app_(app) {}
    /// All requests together get `patience`, in place of a time limit each.
    SsoBrowser(const AppState& app, std::chrono::seconds patience);

    [[nodiscard]] http::Result send(http::Outgoing request);
    [[nodiscard]] http::Result get(std::string address, http::Headers headers = {});
    [[nodiscard]] http::Result submit(const SsoForm& form, http::Redirects redirects = {});
    /// Fills in the login form. The password goes to the form's own origin and to no other, whatever the redirects;
    /// that this origin is the CAS is for the caller to check.
    [[nodiscard]] http::Result submit_credentials(const SsoForm& form, const Credentials& credentials,
                                                  http::Redirects redirects);
    /// Answers the where-are-you-from form at `action` with our school, and gives the address to go on to.
    [[nodiscard]] std::optional<std::string> choose_identity_provider(const std::string& action);

    /// The first answer that is no redirect, among `first` and those to which it leads, each fetched with GET. When
    /// `max_answers` have all been redirects, the error is one that `is_redirect_loop` knows.
    [[nodiscard]] SignInResult<http::Reply> follow_redirects(http::Result first, std::size_t max_answers,
                                                             const RedirectObserver& on_redirect = {});

    [[nodiscard]] const http::CookieJar& cookies() const { return cookies_; }
    /// Whether a request has failed for want of time.
    [[nodiscard]] bool timed_out() const { return timed_out_; }

private:
    const AppState& app_;
    http::CookieJar cookies_;
    std::optional<SteadyTime> deadline_;
    bool timed_out_ = false;
};

[[nodiscard]] bool is_redirect_loop(const SignInError& error);

/// Whether `page`, reached once the credentials have been posted, is the sign-on asking for a password again: they
/// were refused. A service's own pages may ask for a password of their own.
[[nodiscard]] bool refuses_credentials(const School& school, const http::Reply& page);

/// Where the Location header of `reply` leads, whatever its status.
[[nodiscard]] std::optional<std::string> location_url(const http::Reply& reply);

/// The start of `address`, without its secrets, for a log line.
[[nodiscard]] std::string short_url(std::string_view address, std::size_t characters = 100);

}  // namespace kova
