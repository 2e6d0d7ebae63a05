#pragma once

#include <string>
#include <string_view>

#include "auth/signed_in_user.hpp"
#include "state/app_state.hpp"

namespace kova::agenda {

/// Reads every week of the student's school year, giving way to the student's own requests, stores the year (see
/// `stored_year`) and starts the backfill. It takes a while, and does nothing while another scan of that student runs.
void year_scan_task(const AppState& app, SignedInUser user);

/// The same in a task of its own.
void start_year_scan(const AppState& app, SignedInUser user);

/// The same for a phone, of which only the portal's cookie and the ids that the portal gives for it are known. No
/// session is stored for it. A bridge that cannot be opened is not fatal: the scan tries it once more itself.
void phone_year_scan(const AppState& app, std::string_view portal_cookie, std::string user_id, std::string group_id);

}  // namespace kova::agenda
