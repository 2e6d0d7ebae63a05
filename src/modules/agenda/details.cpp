/*
 * Serves event details from a cache shared by all users and reads missing ones from the portal, a
 * few at a time. Fresh details are stored whole, and the loaders for a single event and for a
 * batch remove the learners for users who do not own the event. Those two can also repair a lapsed
 * session; fetch_event_details cannot and leaves gaps instead. Rooms seen in the two list loaders
 * are recorded on the way, from cached details as well as new ones.
 */
#include "modules/agenda/details.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <fmt/format.h>

#include "auth/bridge.hpp"
#include "cache/keys.hpp"
#include "modules/agenda/portal_client.hpp"
#include "modules/agenda/stored_events.hpp"
#include "platform/log.hpp"

namespace kova::agenda {
namespace {

constexpr log::Target logger{"kova::routes::api"};

// For one request of a student's. The portal locks out those who ask for much more.
constexpr std::size_t reads_at_once = 3;
// A miss may have to wait for the shared cache service.
constexpr std::size_t lookups_at_once = 8;

using Detail = std::shared_ptr<const EventDetail>;

/// A page without its detail is passed on, but stored it would hide the event from everybody.
PortalResult<DetailPage> read_and_store(const AppState& app, const UserSession& session, const EventRef& event) {
    auto page = fetch_event_detail_page(app, session, event, user_calendar(session.user_id));
    if (page && page->found) store_detail(app, event, page->detail);
    return page;
}

Detail shared_detail(DetailPage page) {
    return std::make_shared<const EventDetail>(std::move(page.detail));
}

void register_rooms(const AppState& app, std::span<const Detail> details) {
    for (const auto& detail : details) {
        // Null stands for a detail that could not be had. A room needs both its id and its
        // location to be recorded.
        if (!detail || detail->room_id.empty() || detail->location.empty()) continue;
        app.cache.hset(keys::room_registry, detail->room_id, detail->location);
    }
}

EventDetail as_seen_by(const AppState& app, const UserSession& session, const EventRef& event, EventDetail detail) {
    // The detail is a copy, so clearing it leaves the shared cache entry complete for the event's
    // owners.
    if (!is_own_event(app, session.user_id, event.id)) detail.learners.clear();
    return detail;
}

/// The first read of a batch goes alone, so that a lapsed bridge is repaired before the others set out. Any other
/// failure gives null.
PortalResult<Detail> probe(const AppState& app, SignedInUser& user, const EventRef& event) {
    auto page = read_and_store(app, *user.session, event);
    if (!page && page.error().is_session_lost()) {
        if (auto revived = ensure_bridge(app, user, Revival::after_lapse); !revived) {
            return std::unexpected(std::move(revived.error()));
        }
        // One repair, one retry. The session is taken from `user` again, since ensure_bridge may
        // have replaced it.
        page = read_and_store(app, *user.session, event);
    }
    if (page) return shared_detail(std::move(*page));
    // Lost again right after the repair: the whole batch ends here rather than sending the other
    // requests after it.
    if (page.error().is_session_lost()) return std::unexpected(ServiceError::session_lost());
    logger.warn(fmt::format("event detail probe {}/{} failed: {}", event.id, event.date, page.error().message()));
    return nullptr;
}

Detail batch_detail_item(const AppState& app, const UserSession& session, const EventRef& event) {
    auto page = read_and_store(app, session, event);
    if (page) return shared_detail(std::move(*page));
    // A session lost at this stage is logged like other failures and costs just this event. No
    // repair is tried, because several of these run at once on the same user.
    logger.warn(fmt::format("event detail {}/{} failed: {}", event.id, event.date, page.error().message()));
    return nullptr;
}

}  // namespace

Detail cached_detail(const AppState& app, const EventRef& event) {
    return app.cache.get_json<EventDetail>(keys::event_detail(event.id, event.date));
}

void store_detail(const AppState& app, const EventRef& event, const EventDetail& detail) {
    app.cache.set_json(keys::event_detail(event.id, event.date), detail, app.config.detail_cache_ttl);
}

std::vector<Detail> fetch_event_details(const AppState& app, const UserSession& session,
                                        std::span<const EventRef> events) {
    auto details = parallel_map(events, reads_at_once, [&](const EventRef& event) -> Detail {
        if (auto cached = cached_detail(app, event)) return cached;
        auto page = read_and_store(app, session, event);
        // Failed reads and pages without a detail both become null, so the result keeps one place
        // for each event.
        return page && page->found ? shared_detail(std::move(*page)) : nullptr;
    });
    register_rooms(app, details);
    return details;
}

PortalResult<LoadedDetail> load_event_detail(const AppState& app, SignedInUser& user, const EventRef& event) {
    if (const auto cached = cached_detail(app, event)) {
        return LoadedDetail{.detail = as_seen_by(app, *user.session, event, *cached), .from_cache = true};
    }
    auto page = with_bridge(app, user, [&](const UserSession& session) { return read_and_store(app, session, event); });
    if (!page) return std::unexpected(std::move(page.error()));
    // A page that held no detail still reaches the caller, though it was not stored. The session
    // is read from `user` again, as with_bridge may have changed it.
    return LoadedDetail{.detail = as_seen_by(app, *user.session, event, std::move(page->detail))};
}

PortalResult<DetailBatch> load_detail_batch(const AppState& app, SignedInUser& user, std::span<const EventRef> events) {
    auto details = parallel_map(events, lookups_at_once, [&](const auto& event) { return cached_detail(app, event); });
    // When the cache has everything, the portal is not asked at all.
    if (const auto missing = std::ranges::find(details, nullptr); missing != details.end()) {
        // Details and events share their positions, so the offset of the first gap names the event
        // to probe.
        auto first = probe(app, user, events[missing - details.begin()]);
        if (!first) return std::unexpected(std::move(first.error()));
        *missing = std::move(*first);
        parallel_for(events.size(), reads_at_once, [&](std::size_t index) {
            // Each task writes to its own place, so no lock is needed. If the probe gave null, its
            // event is still a gap and gets a second try here.
            if (!details[index]) details[index] = batch_detail_item(app, *user.session, events[index]);
        });
    }
    register_rooms(app, details);

    DetailBatch batch;
    for (std::size_t index = 0; index < events.size(); ++index) {
        // Events that failed are left out, so the batch can be smaller than the request.
        if (!details[index]) continue;
        const auto& event = events[index];
        batch.emplace(keys::event_detail(event.id, event.date), as_seen_by(app, *user.session, event, *details[index]));
    }
    return batch;
}

}  // namespace kova::agenda
