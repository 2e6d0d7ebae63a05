#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/json/record.hpp"

namespace kova {

/// The portal cookies of one sign-in. Copies of a session share it, so it is replaced and never changed.
struct AuthSessionInner {
    using Cookies = std::map<std::string, std::string>;

    Cookies cookies;
    /// The same cookies as the value of a Cookie header.
    std::string cookie_header_str;
    /// The portal address that they belong to.
    std::string base_url;

    /// Derives the header from the cookies.
    [[nodiscard]] static std::shared_ptr<const AuthSessionInner> make(Cookies cookies, std::string base_url);

    bool operator==(const AuthSessionInner&) const = default;
};
KOVA_RECORD(AuthSessionInner, cookies, cookie_header_str, base_url);

/// One signed-in user.
struct UserSession {
    /// Never null.
    std::shared_ptr<const AuthSessionInner> auth = AuthSessionInner::make({}, {});
    /// The token of the portal's agenda bridge.
    std::string asp_token;
    std::string user_id;
    std::string group_id;
    /// The sign-in name.
    std::string username;
    /// The user's own calendar feed; empty when none is known.
    std::string ical_url;
    std::string moodle_token;
    std::string display_name;
    std::string csrf_token;
    /// The time of the sign-in, in seconds since the epoch.
    std::uint64_t created_at = 0;
};
KOVA_RECORD(UserSession, auth, asp_token, user_id, group_id, username | may_be_missing, ical_url, moodle_token,
            display_name | may_be_missing, csrf_token | may_be_missing, created_at | may_be_missing);

/// A failed exchange with the portal.
struct ServiceError {
    enum class Kind : std::uint8_t {
        http,          ///< The portal did not answer; `detail` is the HTTP client's description.
        service,       ///< It answered, but not with what was needed; `detail` is the reader's French sentence.
        session_lost,  ///< It answered with a lost-session page: the user must sign in again.
    };

    Kind kind = Kind::http;
    std::string detail;

    [[nodiscard]] static ServiceError http(std::string detail);
    [[nodiscard]] static ServiceError service(std::string detail);
    [[nodiscard]] static ServiceError session_lost();

    [[nodiscard]] bool is_session_lost() const { return kind == Kind::session_lost; }
    [[nodiscard]] std::string message() const;

    bool operator==(const ServiceError&) const = default;
};

}  // namespace kova
