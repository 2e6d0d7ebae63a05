#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/http/client.hpp"
#include "state/school.hpp"

// Where a walk through the single sign-on may go. A text that is no address is on no host.
namespace kova {

[[nodiscard]] std::optional<std::string> https_host(std::string_view address);

[[nodiscard]] bool is_cas_host(const School& school, std::string_view address);
/// On the CAS, whatever the scheme. No walk posts a form there by itself: the student's credentials go there once.
[[nodiscard]] bool leads_to_cas(const School& school, std::string_view address);
/// On the CAS, on the identity provider or on the host of the service being entered, and over HTTPS.
[[nodiscard]] bool is_sso_host(const School& school, std::string_view address, std::string_view service_host);
/// On the hub, and beyond the endpoints of its service provider.
[[nodiscard]] bool is_hub_page(const School& school, std::string_view address);

constexpr unsigned max_sso_redirects = 20;

/// For one request: follows redirects while they stay on the sign-on hosts. Any other, and the one beyond the limit,
/// comes back as the answer.
[[nodiscard]] http::Redirects sso_redirect_policy(const School& school, std::string service_host);

}  // namespace kova
