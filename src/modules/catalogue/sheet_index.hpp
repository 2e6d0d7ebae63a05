#pragma once

#include <memory>

#include "auth/portal_result.hpp"
#include "core/catalogue/sheet_matching.hpp"
#include "state/app_state.hpp"

namespace kova::catalogue {

/// The cached index, else a new one. Building it reads the public page of every unit, which takes minutes.
[[nodiscard]] PortalResult<std::shared_ptr<const FicheIndex>> load_fiche_index(const AppState& app,
                                                                               const UserSession& session,
                                                                               const PriorityHandle& priority);

}  // namespace kova::catalogue
