#include "modules/rooms/busy.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "auth/bridge.hpp"
#include "auth/session_store.hpp"
#include "cache/keys.hpp"
#include "core/rooms/rooms.hpp"
#include "modules/agenda/portal_client.hpp"
#include "modules/rooms/schedule.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace kova::rooms {
namespace {

constexpr log::Target logger{"kova::routes::api"};

constexpr std::chrono::seconds busy_list_lifetime = std::chrono::hours(12);
// Long enough for a page that asks again every few seconds to start each computation once.
constexpr std::chrono::seconds computation_lock_lifetime{120};
constexpr std::size_t detail_reads_per_room = 4;
// A room that the portal keeps failing is left aside, so that the map stops waiting for it and the portal is not asked
// for it every two minutes; it is tried again now and then, in case the portal has mended. Until then a failed room is
// tried again soon, so that a student does not watch the map wait minutes for it.
constexpr std::int64_t failures_before_giving_up = 3;
constexpr std::chrono::seconds retry_after_failure{30};
constexpr std::chrono::seconds given_up_retry_interval = std::chrono::minutes(15);

using Period = std::optional<BusyPeriod>;

/// The events of `day` that a detail can be asked for, each once.
agenda::Events day_events(agenda::Events week, std::string_view day) {
    std::unordered_set<std::string> seen;
    std::erase_if(week, [&](const AgendaEvent& event) {
        return event.date != day || event.id.empty() || !seen.insert(event.id).second;
    });
    return week;
}

PortalResult<Period> event_busy_period(const AppState& app, const UserSession& session, const AgendaEvent& event,
                                       std::string_view calendar) {
    const auto page = agenda::fetch_event_detail_page(app, session, {.id = event.id, .date = event.date}, calendar);
    if (!page) return std::unexpected(page.error());
    // A page without its detail says nothing of the event, which may well take the room.
    if (!page->found) return std::unexpected(ServiceError::service("le détail de l'événement est vide"));
    const auto start = detail_minutes(page->detail.start);
    const auto end = detail_minutes(page->detail.end);
    if (!start || !end || *end <= *start) return Period();
    return BusyPeriod{*start, *end};
}

void note_failure(const AppState& app, std::string_view room_id, std::string_view day) {
    const auto failures = app.cache.incr_with_ttl(keys::room_busy_failures(room_id, day), busy_list_lifetime);
    // The next try waits for this lock, which the free-room search only sets once it has run out.
    app.cache.set_ex(keys::room_busy_computation(room_id, day), "1",
                     failures < failures_before_giving_up ? retry_after_failure : given_up_retry_interval);
}

bool is_given_up(const AppState& app, std::string_view room_id, std::string_view day) {
    const auto failures = app.cache.get(keys::room_busy_failures(room_id, day));
    return failures && text::parse<std::int64_t>(*failures).value_or(0) >= failures_before_giving_up;
}

}  // namespace

PortalResult<BusyList> compute_room_busy(const AppState& app, const UserSession& session, std::string_view room_id,
                                         std::string_view day) {
    const auto key = keys::room_busy(room_id, day);
    if (const auto stored = app.cache.get_json<BusyList>(key)) return *stored;

    auto week = fetch_room_week(app, session, room_id, day);
    if (!week) return std::unexpected(std::move(week.error()));
    const auto events = day_events(std::move(*week), day);
    const auto calendar = agenda::room_calendar(room_id);
    const auto periods = parallel_map(events, detail_reads_per_room, [&](const AgendaEvent& event) {
        return event_busy_period(app, session, event, calendar);
    });

    BusyList busy;
    for (const auto& period : periods) {
        if (!period) return std::unexpected(period.error());
        if (*period) busy.push_back(**period);
    }
    app.cache.set_json(key, busy, busy_list_lifetime);
    return busy;
}

void room_busy_task(const AppState& app, SignedInUser user, std::string_view room_id, std::string_view day) {
    const auto busy = with_bridge(
        app, user, [&](const UserSession& session) { return compute_room_busy(app, session, room_id, day); });
    if (busy) {
        app.cache.del(keys::room_busy_failures(room_id, day));
        return;
    }
    if (busy.error().is_session_lost()) {
        logger.warn("room busy compute: VELD session lost, dropping the KOVA session");
        delete_session(app, user.session_id);
        return;
    }
    logger.warn("room busy compute failed: " + busy.error().message(), {{"room", room_id}, {"date", day}});
    note_failure(app, room_id, day);
}

FreeRoomsAnswer free_rooms(const AppState& app, const SignedInUser& user, std::string_view day, std::uint32_t minute) {
    const auto registry = app.cache.hgetall(keys::room_registry);
    std::unordered_set<std::string> placed;
    for (auto& [id, position] : app.cache.hgetall(keys::room_map)) placed.insert(std::move(id));

    FreeRoomsAnswer answer{.date = std::string(day), .total = registry.size()};
    std::vector<const std::pair<std::string, std::string>*> free;
    for (const auto& room : registry) {
        const auto& id = room.first;
        if (const auto busy = app.cache.get_json<BusyList>(keys::room_busy(id, day))) {
            if (!is_busy_at(*busy, minute)) free.push_back(&room);
            continue;
        }
        // A room that could not be read is not claimed free; one given up for now is not waited for either.
        if (!is_given_up(app, id, day)) ++answer.pending;
        if (!app.cache.set_nx_ex(keys::room_busy_computation(id, day), computation_lock_lifetime)) continue;
        app.room_reads.push(app.tasks, keys::room_busy(id, day), "room busy",
                            [&app, session_id = user.session_id, id, day = std::string(day)] {
                                auto session = load_session(app, session_id);
                                if (!session) return;
                                room_busy_task(app, {.session_id = session_id, .session = std::move(session)}, id, day);
                            });
    }
    // Sorted by their codes before the answer is built, which spares moving its texts around.
    std::ranges::stable_sort(free, {}, [](const auto* room) { return std::string_view(room->second); });
    answer.free.reserve(free.size());
    for (const auto* room : free)
        answer.free.push_back({.code = room->second, .id = room->first, .placed = placed.contains(room->first)});
    return answer;
}

}  // namespace kova::rooms
