/*
 * Adds the course-unit codes found in a group's agenda events to the set cached for that group.
 * Both entry points first take the group's turn; the one that gets it loads the catalogue, then
 * the sheet index, resolves the events to codes and stores them. One entry point does this work in
 * the caller's thread, the other hands it to a task.
 */
#include "modules/catalogue/code_recording.hpp"

#include <vector>

#include "cache/keys.hpp"
#include "core/catalogue/unit_codes.hpp"
#include "modules/catalogue/catalogue.hpp"
#include "modules/catalogue/sheet_index.hpp"
#include "platform/log.hpp"

namespace kova::catalogue {
namespace {

constexpr log::Target logger{"kova::routes::api"};
constexpr auto recording_interval = 60s;
constexpr std::chrono::days group_codes_lifetime{180};

// The turn is not given back but expires, so a recording that fails also holds off the next one
// for 60 s.
bool take_turn(const AppState& app, const UserSession& session) {
    return app.cache.set_nx_ex(keys::code_recording_lock(session.group_id), recording_interval);
}

void record(const AppState& app, const UserSession& session, std::span<const AgendaEvent> events) {
    const PriorityHandle priority = app.user_activity.priority_handle(session.user_id);
    const auto units = load_catalogue(app, session, priority);
    if (!units) {
        logger.warn("catalog unavailable, skipping code recording", {{"group_id", session.group_id}});
        return;
    }
    const auto index = load_fiche_index(app, session, priority);
    if (!index) {
        logger.warn("fiche index unavailable, skipping code recording", {{"group_id", session.group_id}});
        return;
    }

    const CodeSet codes = resolve_event_codes(events, **units, **index);
    if (codes.empty()) return;
    app.cache.sadd_with_ttl(keys::group_codes(session.group_id), {codes.begin(), codes.end()}, group_codes_lifetime);
    // Comes after the codes are stored: dropped earlier, the list could be rebuilt without them.
    app.cache.del(keys::group_ue_list(session.group_id));
}

}  // namespace

void record_course_codes(const AppState& app, const UserSession& session, std::span<const AgendaEvent> events) {
    if (take_turn(app, session)) record(app, session, events);
}

void record_codes_task(const AppState& app, const UserSession& session, std::span<const AgendaEvent> events) {
    if (!take_turn(app, session)) return;
    // The span may not outlive the caller, so the events and the session are copied; `app` is held
    // by reference and must outlive the task.
    app.tasks.spawn("course-code recording",
                    [&app, session, copy = std::vector(events.begin(), events.end())] { record(app, session, copy); });
}

}  // namespace kova::catalogue
