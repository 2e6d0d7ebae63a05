#pragma once

#include "auth/signed_in_user.hpp"
#include "state/app_state.hpp"

namespace kova::agenda {

/// Reads every week of the student's school year, giving way to the student's own requests, stores the year (see
/// `stored_year`) and starts the backfill. It takes a while, and does nothing while another scan of that student runs.
void year_scan_task(const AppState& app, SignedInUser user);

/// The same in a task of its own.
void start_year_scan(const AppState& app, SignedInUser user);

}  // namespace kova::agenda
