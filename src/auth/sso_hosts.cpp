#include "auth/sso_hosts.hpp"

#include <utility>

namespace kova {

std::optional<std::string> https_host(std::string_view address) {
    const auto url = Url::parse(address);
    if (!url || url->scheme() != "https") return std::nullopt;
    return url->host();
}

bool is_cas_host(const School& school, std::string_view address) {
    return https_host(address) == school.cas_host;
}

bool leads_to_cas(const School& school, std::string_view address) {
    const auto url = Url::parse(address);
    return url && url->host() == school.cas_host;
}

bool is_sso_host(const School& school, std::string_view address, std::string_view service_host) {
    const auto host = https_host(address);
    return host == school.cas_host || host == school.idp_host || host == service_host;
}

bool is_hub_page(const School& school, std::string_view address) {
    const auto url = Url::parse(address);
    return url && url->host() == school.hub_host && !url->path().starts_with("/Shibboleth.sso");
}

http::Redirects sso_redirect_policy(const School& school, std::string service_host) {
    return {max_sso_redirects, [&school, host = std::move(service_host), followed = 0U](const Url& target) mutable {
                return followed++ < max_sso_redirects && is_sso_host(school, target.text(), host);
            }};
}

}  // namespace kova
