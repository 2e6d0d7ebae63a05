#pragma once

#include <memory>
#include <string_view>

#include "core/annuaire/grid_page.hpp"
#include "state/app_state.hpp"

/// The directory of the phone app, which signs in to the portal by itself and sends the Cookie text that it would send
/// there. That text is used for the request at hand and never kept.
namespace kova::annuaire {

/// The stored list of `directory_id`. Without one, null, and a scan starts with `cookie_header` unless one has started
/// in the last ten minutes.
[[nodiscard]] std::shared_ptr<const Entries> phone_directory(const AppState& app, std::string_view cookie_header,
                                                             std::string_view directory_id);

}  // namespace kova::annuaire
