/*
 * Derives the Cookie header once, when a session is made, and words portal failures by their kind.
 */
#include "records/session.hpp"

#include <utility>

namespace kova {

std::shared_ptr<const AuthSessionInner> AuthSessionInner::make(Cookies cookies, std::string base_url) {
    std::string header;
    for (const auto& [name, value] : cookies) {
        // Each pair leaves at least "=", so only the first goes without a separator: "a=1; b=2".
        if (!header.empty()) header += "; ";
        header.append(name).append("=").append(value);
    }
    // The loop must come first, as this move gives the cookies away.
    return std::make_shared<const AuthSessionInner>(
        AuthSessionInner{std::move(cookies), std::move(header), std::move(base_url)});
}

ServiceError ServiceError::http(std::string detail) {
    return {Kind::http, std::move(detail)};
}

ServiceError ServiceError::service(std::string detail) {
    return {Kind::service, std::move(detail)};
}

ServiceError ServiceError::session_lost() {
    return {Kind::session_lost, {}};
}

std::string ServiceError::message() const {
    switch (kind) {
        case Kind::http: return "HTTP error: " + detail;
        case Kind::service: return "Service error: " + detail;
        case Kind::session_lost: return "VELD session lost";
    }
    // Undefined behaviour if reached, so a new Kind needs its case above.
    std::unreachable();
}

}  // namespace kova
