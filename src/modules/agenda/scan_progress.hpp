#pragma once

#include <cstddef>
#include <string>

#include "platform/json/record.hpp"
#include "platform/json/value.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

namespace kova::agenda {

/// Where the year scan hands the progress over to the backfill.
constexpr std::size_t pct_before_backfill = 45;

/// How far the year scan of a user, and the backfill that follows it, have got.
struct ScanProgress {
    std::string message;
    std::size_t pct = 100;
    std::string phase = "idle";
};
KOVA_RECORD(ScanProgress, message | left_out_when_empty, pct, phase);

/// The record as it was stored, whatever a writer put in it; the idle record when there is none.
[[nodiscard]] json::Value scan_progress(const AppState& app, const UserSession& session);
void set_scan_progress(const AppState& app, const UserSession& session, const ScanProgress& progress);
void clear_scan_progress(const AppState& app, const UserSession& session);

}  // namespace kova::agenda
