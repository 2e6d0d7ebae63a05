#pragma once

#include <memory>

#include "records/session.hpp"
#include "state/app_state.hpp"

namespace kova::agenda {

/// Gives the events of the stored year that have no teacher their details, one slow request at a time, until the portal
/// session is gone. It does nothing while another run works on that year, or for six hours after one has finished.
void eve_det_backfill(const AppState& app, const UserSession& session);

/// The same in a task of its own.
void start_backfill(const AppState& app, std::shared_ptr<const UserSession> session);

}  // namespace kova::agenda
