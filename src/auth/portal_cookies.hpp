#pragma once

#include <optional>
#include <string_view>

#include "platform/http/cookie_jar.hpp"
#include "records/session.hpp"
#include "state/school.hpp"

// The portal's cookies, between a session and a cookie jar.
namespace kova {

/// The pairs of a Cookie header. Of two with one name the later wins.
[[nodiscard]] AuthSessionInner::Cookies parse_cookie_header(std::string_view header);

/// A jar that sends `cookies` to the portal.
[[nodiscard]] http::CookieJar portal_cookie_jar(const School& school, const AuthSessionInner::Cookies& cookies);
/// What `jar` would send to the portal's root. Empty when that is nothing.
[[nodiscard]] std::optional<AuthSessionInner::Cookies> portal_cookie_map(const School& school,
                                                                         const http::CookieJar& jar);

}  // namespace kova
