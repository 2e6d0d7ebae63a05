#pragma once

#include <chrono>
#include <memory>

#include "auth/portal_result.hpp"
#include "core/catalogue/pages.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

namespace kova::catalogue {

/// How long what was gathered despite failed requests is kept: it spares a struggling portal, and soon mends itself.
constexpr std::chrono::seconds incomplete_lifetime{900};

/// The school's course units: the administrator's seed, else the cached list, else what a walk of the portal's pages
/// finds, which may be nothing. It fails only on a lost portal session. Background work passes a handle to give way
/// before each page; a request must not, since it would be waiting for itself.
[[nodiscard]] PortalResult<std::shared_ptr<const Catalogue>> load_catalogue(const AppState& app,
                                                                            const UserSession& session,
                                                                            const PriorityHandle& priority = {});

}  // namespace kova::catalogue
