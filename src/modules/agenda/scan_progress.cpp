#include "modules/agenda/scan_progress.hpp"

#include "cache/keys.hpp"

namespace kova::agenda {
namespace {

// A scan that dies without a word reads as idle again after this.
constexpr auto progress_lifetime = 30min;

}  // namespace

json::Value scan_progress(const AppState& app, const UserSession& session) {
    const auto stored = app.cache.get_json<json::Value>(keys::scan_progress(session.group_id, session.user_id));
    return stored ? *stored : json::to_value(ScanProgress{});
}

void set_scan_progress(const AppState& app, const UserSession& session, const ScanProgress& progress) {
    app.cache.set_json(keys::scan_progress(session.group_id, session.user_id), progress, progress_lifetime);
}

void clear_scan_progress(const AppState& app, const UserSession& session) {
    app.cache.del(keys::scan_progress(session.group_id, session.user_id));
}

}  // namespace kova::agenda
