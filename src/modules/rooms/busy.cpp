#include "modules/rooms/busy.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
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

namespace kova::rooms {
namespace {

constexpr log::Target logger{"kova::routes::api"};

constexpr std::chrono::seconds busy_list_lifetime = std::chrono::hours(12);
// Long enough for a page that asks again every few seconds to start each computation once.
constexpr std::chrono::seconds computation_lock_lifetime{120};
constexpr std::size_t detail_reads_per_room = 4;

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
    if (busy) return;
    if (busy.error().is_session_lost()) {
        logger.warn("room busy compute: VELD session lost, dropping the KOVA session");
        delete_session(app, user.session_id);
        return;
    }
    logger.warn("room busy compute failed: " + busy.error().message(), {{"room", room_id}, {"date", day}});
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
        ++answer.pending;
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
