#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "auth/portal_result.hpp"
#include "core/catalogue/pages.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

namespace kova::catalogue {

/// In the order in which they are searched: the first that lists a code wins.
constexpr std::array<std::uint32_t, 6> catalogue_numbers{70, 281, 159, 275, 249, 105};

/// Opens the catalogue application in a portal session, without which its pages list nothing.
constexpr std::string_view catalogue_start_path =
    "/opdotnet/eplug/fpc/Offre/Portail/PaveCatalogue.aspx?IdApplication=141&TypeAcces=ofl&IdLien=244&groupe=31";

/// How long what was gathered despite failed requests is kept: it spares a struggling portal, and soon mends itself.
constexpr std::chrono::seconds incomplete_lifetime{900};

/// The school's course units: the administrator's seed, else the cached list, else what a walk of the portal's pages
/// finds, which may be nothing. It fails only on a lost portal session. Background work passes a handle to give way
/// before each page; a request must not, since it would be waiting for itself.
[[nodiscard]] PortalResult<std::shared_ptr<const Catalogue>> load_catalogue(const AppState& app,
                                                                            const UserSession& session,
                                                                            const PriorityHandle& priority = {});

}  // namespace kova::catalogue
