#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/portal_result.hpp"
#include "platform/http/client.hpp"
#include "platform/http/cookie_jar.hpp"
#include "records/session.hpp"

namespace kova {

struct AppState;

/// Which signs of a lost session make a read fail; core/portal/lost_session.hpp has the rules.
enum class LostSessionTest : std::uint8_t { none, body, body_or_op_error, body_or_asp_error };

/// The agenda's pages are UTF-8 whatever they declare.
enum class PageCharset : std::uint8_t { declared, utf8 };

struct PageReading {
    LostSessionTest lost = LostSessionTest::body;
    PageCharset charset = PageCharset::declared;
};

/// An answer of any status.
struct PortalPage {
    int status = 0;
    /// Where the redirects ended.
    std::string url;
    /// Valid UTF-8.
    std::string text;

    [[nodiscard]] bool ok() const { return status >= 200 && status < 300; }
};

/// The portal as one user's browser sees it. An address is a path, with its query, or a whole address; one that leads
/// to another origin is refused, so that the cookies stay with the portal. Any thread may call.
///
///     auto page = Portal(app, session).get("/OpDotNet/Example.aspx?id=1");
class Portal {
public:
    Portal(const AppState& app, const UserSession& session);
    /// For the cookie text that a phone sends.
    Portal(const AppState& app, std::string cookie_header);
    /// For a run of requests that needs the cookies set along the way; see `portal_cookie_jar`. The jar must outlive
    /// this object, which is then for one thread at a time.
    Portal(const AppState& app, http::CookieJar& jar);

    [[nodiscard]] PortalResult<PortalPage> get(std::string_view address, PageReading reading = {}) const;
    [[nodiscard]] PortalResult<PortalPage> post(std::string_view address, const FormFields& form,
                                                PageReading reading = {}) const;
    /// For what is no page, or needs limits of its own. The answer is not examined.
    [[nodiscard]] PortalResult<http::Reply> send(http::Outgoing request) const;

    /// The script that tells who is signed in (core/portal/context_script.hpp); empty when the portal does not answer.
    [[nodiscard]] std::optional<std::string> context_script() const;

private:
    [[nodiscard]] PortalResult<PortalPage> read_page(http::Outgoing request, PageReading reading) const;

    const AppState* app_;
    std::string cookie_header_;
    http::CookieJar* jar_ = nullptr;
};

}  // namespace kova
