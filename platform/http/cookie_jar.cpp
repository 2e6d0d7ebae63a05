/*
 * Turns Set-Cookie values into stored cookies and picks the ones that fit a request. A new cookie
 * starts with the host and folder of the URL that sent it, its attributes then override these, and
 * only the result is checked against the host. Expiry is tested whenever a header is built, so a
 * cookie past its time stays in the list but is no longer sent.
 */
#include "platform/http/cookie_jar.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/http/date.hpp"
#include "platform/http/headers.hpp"
#include "platform/text.hpp"

namespace kova::http {
namespace {

// Browsers keep no cookie for longer, and the cap keeps a far date within what a time point can hold.
constexpr std::chrono::seconds longest_life = std::chrono::days(400);

// Text without "=" becomes a name with an empty value, which is how a bare "Secure" gets through
// as an attribute.
text::Halves name_and_value(std::string_view pair) {
    const auto [name, value] = text::split_once(pair, "=").value_or(text::Halves{pair, ""});
    return {text::trim(name), text::trim(value)};
}

WallTime expiry_after(std::int64_t seconds) {
    // Clamping comes before the addition, so a huge Max-Age cannot overflow the time point.
    // Anything negative becomes one second ago.
    return std::chrono::system_clock::now() + std::clamp(std::chrono::seconds(seconds), -1s, longest_life);
}

std::optional<WallTime> expiry_at(std::string_view date) {
    const auto moment = parse_date(date);
    if (!moment) return std::nullopt;
    // Going through the distance from now puts a date under the same cap as an age.
    return expiry_after(moment->time_since_epoch().count() - std::time(nullptr));
}

bool lies_in_domain(std::string_view host, std::string_view domain) {
    const auto rest = text::strip_suffix(host, domain);
    // For "example.com", "app.example.com" leaves "app." and passes, while "badexample.com" leaves
    // "bad" and fails. A domain without a dot, such as "com", matches only a host equal to it.
    return rest && (rest->empty() || (rest->ends_with('.') && domain.contains('.')));
}

bool lies_under(std::string_view path, std::string_view folder) {
    const auto rest = text::strip_prefix(path, folder);
    // "/docs" covers "/docs/a" but not "/docsmore".
    return rest && (rest->empty() || rest->starts_with('/') || folder.ends_with('/'));
}

std::string default_path(const Url& url) {
    // "/a/b" gives "/a"; "/login" has its last slash at 0, and the minimum of 1 keeps "/".
    return url.path().substr(0, std::max<std::size_t>(url.path().rfind('/'), 1));
}

}  // namespace

void CookieJar::Cookie::apply_attributes(std::string_view attributes) {
    std::optional<WallTime> by_age;
    for (const std::string_view attribute : text::split(attributes, ";")) {
        const auto [written_key, setting] = name_and_value(attribute);
        const std::string key = text::ascii_lower(written_key);
        if (key == "domain" && !setting.empty()) {
            domain = text::ascii_lower(text::trim_start(setting, "."));
            host_only = false;
        } else if (key == "path" && setting.starts_with('/')) {
            path = setting;
        } else if (key == "secure") {
            secure = true;
        } else if (key == "expires") {
            // An unreadable date leaves no expiry, even if an earlier attribute had set one.
            expiry = expiry_at(setting);
        } else if (const auto age = text::parse<std::int64_t>(setting); age && key == "max-age") {
            by_age = expiry_after(*age);
        }
    }
    // Max-Age is held back until here so that it beats Expires in whichever order they came.
    if (by_age) expiry = by_age;
}

bool CookieJar::Cookie::goes_to(const Url& url) const {
    return (host_only ? url.host() == domain : lies_in_domain(url.host(), domain)) && lies_under(url.path(), path) &&
           (!secure || url.scheme() == "https") && (!expiry || *expiry > std::chrono::system_clock::now());
}

void CookieJar::store(const Url& from, std::string_view set_cookie) {
    const auto [pair, attributes] = text::split_once(set_cookie, ";").value_or(text::Halves{set_cookie, ""});
    const auto [name, value] = name_and_value(pair);
    // Without the test for "=", name_and_value would pass the whole text off as a name.
    if (name.empty() || !pair.contains('=') || !is_valid_header_value(pair)) return;

    Cookie cookie{std::string(name), std::string(value), from.host(), default_path(from)};
    cookie.apply_attributes(attributes);
    // A host may set a cookie for itself or a parent domain, not for a sibling or a subdomain.
    if (!lies_in_domain(from.host(), cookie.domain)) return;

    // A cookie that has already expired takes its namesake's place all the same, which is how a server deletes one.
    const auto namesake = std::ranges::find_if(cookies_, [&](const Cookie& kept) {
        return kept.name == cookie.name && kept.domain == cookie.domain && kept.path == cookie.path;
    });
    if (namesake == cookies_.end()) {
        cookies_.push_back(std::move(cookie));
    } else {
        *namesake = std::move(cookie);
    }
}

std::string CookieJar::header_for(const Url& to) const {
    std::vector<const Cookie*> sent;
    for (const Cookie& cookie : cookies_) {
        if (cookie.goes_to(to)) sent.push_back(&cookie);
    }
    // Longer paths go first; the stable sort leaves equal lengths in the order of the list.
    std::ranges::stable_sort(sent, std::greater(), [](const Cookie* cookie) { return cookie->path.size(); });

    std::vector<std::string> pairs;
    for (const Cookie* cookie : sent) pairs.push_back(cookie->name + '=' + cookie->value);
    return text::join(pairs, "; ");
}

}  // namespace kova::http
