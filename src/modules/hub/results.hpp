#pragma once

#include <string_view>

#include "auth/credentials.hpp"

namespace kova {
struct AppState;
}

namespace kova::hub {

/// Signs in to the hub and stores the student's course units, a list of `HubUe`, under `keys::hub_results`. It takes 40
/// seconds at most. After a failure, or when the hub has none, an earlier list stays.
void hub_ues(const AppState& app, const Credentials& credentials, std::string_view user_id);

}  // namespace kova::hub
