#pragma once

#include <optional>
#include <string_view>

#include "platform/http/cookie_jar.hpp"
#include "records/session.hpp"
#include "state/school.hpp"

// The portal's cookies, between a session and a cookie jar.
namespace kova {

using CookieMap = decltype(AuthSessionInner::cookies);

/// The pairs of a Cookie header. Of two with one name the later wins.
[[nodiscard]] CookieMap cookie_text_map(std::string_view header);

/// A portal session made of `cookies`.
[[nodiscard]] AuthSessionInner portal_auth(const School& school, CookieMap cookies);

/// A jar that sends `cookies` to the portal.
[[nodiscard]] http::CookieJar portal_cookie_jar(const School& school, const CookieMap& cookies);
/// What `jar` would send to the portal's root. Empty when that is nothing.
[[nodiscard]] std::optional<CookieMap> portal_cookie_map(const School& school, const http::CookieJar& jar);

}  // namespace kova
