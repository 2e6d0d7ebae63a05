#include "modules/portal_requests.hpp"

#include <utility>

#include "core/portal/context_script.hpp"
#include "core/portal/lost_session.hpp"
#include "platform/text.hpp"
#include "state/app_state.hpp"

namespace kova {
namespace {

bool shows_lost_session(const PortalPage& page, LostSessionTest test) {
    switch (test) {
        case LostSessionTest::none: return false;
        case LostSessionTest::body: return portal_session_lost(page.text);
        case LostSessionTest::body_or_op_error: return portal_session_lost_or_op_error(page.text, page.url);
        case LostSessionTest::body_or_asp_error: return portal_session_lost_or_asp_error(page.text, page.url);
    }
    std::unreachable();
}

bool same_origin(std::string_view a, std::string_view b) {
    const auto first = Url::parse(a);
    const auto second = Url::parse(b);
    return first && second && first->origin() == second->origin();
}

}  // namespace

Portal::Portal(const AppState& app, const UserSession& session) : Portal(app, session.auth->cookie_header_str) {}

Portal::Portal(const AppState& app, std::string cookie_header) : app_(&app), cookie_header_(std::move(cookie_header)) {}

Portal::Portal(const AppState& app, http::CookieJar& jar) : app_(&app), jar_(&jar) {}

PortalResult<PortalPage> Portal::get(std::string_view address, PageReading reading) const {
    return read_page({.url = std::string(address)}, reading);
}

PortalResult<PortalPage> Portal::post(std::string_view address, const FormFields& form, PageReading reading) const {
    return read_page(http::form_post(std::string(address), form), reading);
}

PortalResult<http::Reply> Portal::send(http::Outgoing request) const {
    const std::string& origin = app_->school.portal_origin;
    if (request.url.starts_with('/')) {
        request.url.insert(0, origin);
    } else if (!same_origin(request.url, origin)) {
        return std::unexpected(ServiceError::service("adresse hors de VELD : " + loggable_url(request.url)));
    }
    request.cookies = jar_;
    if (jar_ == nullptr) request.headers.set("Cookie", cookie_header_);

    auto reply = app_->http.send(std::move(request));
    if (!reply) return std::unexpected(ServiceError::http(std::move(reply.error().message)));
    return std::move(*reply);
}

std::optional<std::string> Portal::context_script() const {
    auto script = get(portal_context_url(app_->school.portal_origin), {.lost = LostSessionTest::none});
    if (!script) return std::nullopt;
    return std::move(script->text);
}

PortalResult<PortalPage> Portal::read_page(http::Outgoing request, PageReading reading) const {
    auto reply = send(std::move(request));
    if (!reply) return std::unexpected(std::move(reply.error()));

    PortalPage page{reply->status, reply->url.text(),
                    reading.charset == PageCharset::utf8 ? text::to_valid_utf8(std::move(reply->body)) : reply->text()};
    if (shows_lost_session(page, reading.lost)) return std::unexpected(ServiceError::session_lost());
    return page;
}

}  // namespace kova
