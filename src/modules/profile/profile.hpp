#pragma once

#include <memory>
#include <string>

#include "records/profile.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

/// The student's profile, read from the tabs of their own record on the portal in the background, and kept for a day.
namespace kova::profile {

/// The stored profile. Without one, null, and a read of the portal starts unless one runs already.
[[nodiscard]] std::shared_ptr<const StudentProfile> load_profile(const AppState& app, const UserSession& user);
/// Forgets the stored profile and reads it again; a read that fails brings the forgotten one back.
void reread_profile(const AppState& app, const UserSession& user);

/// RFC 3339 in UTC, with "+00:00" and as few digits of a second's fraction as show it exactly: 0, 3, 6 or 9.
[[nodiscard]] std::string utc_timestamp(WallTime time);

}  // namespace kova::profile
