#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "auth/portal_result.hpp"
#include "core/catalogue/sheet_matching.hpp"
#include "state/app_state.hpp"

namespace kova::catalogue {

/// Where the portal describes a course unit. The page is public.
[[nodiscard]] std::string course_sheet_path(std::string_view element_id);

/// The cached index, else a new one, for which the page of every unit is read: that can take minutes. It fails only
/// when the catalogue does.
[[nodiscard]] PortalResult<std::shared_ptr<const FicheIndex>> load_fiche_index(const AppState& app,
                                                                               const UserSession& session,
                                                                               const PriorityHandle& priority);

}  // namespace kova::catalogue
