#include "auth/portal_cookies.hpp"

#include "platform/text.hpp"

namespace kova {

AuthSessionInner::Cookies parse_cookie_header(std::string_view header) {
    AuthSessionInner::Cookies cookies;
    for (const std::string_view piece : text::split(header, ";")) {
        const auto pair = text::split_once(piece, "=");
        if (pair) cookies.insert_or_assign(std::string(text::trim(pair->before)), text::trim(pair->after));
    }
    return cookies;
}

http::CookieJar portal_cookie_jar(const School& school, const AuthSessionInner::Cookies& cookies) {
    http::CookieJar jar;
    if (const auto portal = Url::parse(school.portal_origin)) {
        for (const auto& [name, value] : cookies) jar.store(*portal, name + '=' + value);
    }
    return jar;
}

std::optional<AuthSessionInner::Cookies> portal_cookie_map(const School& school, const http::CookieJar& jar) {
    const auto portal = Url::parse(school.portal_origin);
    const std::string header = portal ? jar.header_for(*portal) : "";
    if (header.empty()) return std::nullopt;
    return parse_cookie_header(header);
}

}  // namespace kova
