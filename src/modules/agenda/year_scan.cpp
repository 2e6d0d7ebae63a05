#include "modules/agenda/year_scan.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "auth/bridge.hpp"
#include "auth/portal_cookies.hpp"
#include "cache/keys.hpp"
#include "core/agenda/feed_overlay.hpp"
#include "modules/agenda/backfill.hpp"
#include "modules/agenda/portal_client.hpp"
#include "modules/agenda/scan_progress.hpp"
#include "modules/agenda/stored_events.hpp"
#include "modules/catalogue/code_recording.hpp"
#include "modules/feeds/user_feed.hpp"
#include "platform/log.hpp"

namespace kova::agenda {
namespace {

constexpr log::Target logger{"kova::routes::api"};

constexpr auto lock_lifetime = 15min;
constexpr std::chrono::weeks weeks_ahead{8};
constexpr std::size_t reads_at_once = 2;
constexpr std::size_t pct_after_weeks = 30;

std::shared_ptr<const FeedEvents> scan_feed(const AppState& app, const UserSession& session) {
    auto feed = feeds::load_feed_events(app, session);
    if (feed) return std::move(*feed);
    logger.warn("scan: failed to fetch iCal feed, continuing without enrichment",
                {{"group_id", session.group_id}, {"error", feed.error().message()}});
    return std::make_shared<const FeedEvents>();
}

/// The weeks are read without repairing the bridge, so one is tried first with a repair.
bool portal_answers(const AppState& app, SignedInUser& user, Date monday) {
    const auto page = with_bridge(app, user, [&](const UserSession& session) {
        return fetch_agenda_week(app, session, date_key(monday), user_calendar(session.user_id));
    });
    if (page) return true;

    const auto& session = *user.session;
    logger.warn("scan: could not read a first week", {{"user_id", session.user_id}, {"error", page.error().message()}});
    logger.warn("scan: VELD session gone and bridge would not come back, year not scanned",
                {{"group_id", session.group_id}, {"user_id", session.user_id}});
    return false;
}

/// A week that could not be read has no events and is not whole.
WeekPage read_scan_week(const AppState& app, const UserSession& session, const FeedEvents& feed, Date monday) {
    app.user_activity.yield_to_user(session.user_id);
    if (this_task::stop_requested()) return {};

    const auto day = date_key(monday);
    auto week = read_agenda_week(app, session, day, user_calendar(session.user_id));
    if (!week) {
        logger.warn("scan: failed to fetch agenda html for week", {{"group_id", session.group_id},
                                                                   {"user_id", session.user_id},
                                                                   {"week", day},
                                                                   {"error", week.error().message()}});
        return {};
    }
    retime_from_feed(week->events, feed);
    return std::move(*week);
}

std::vector<WeekPage> read_weeks(const AppState& app, const UserSession& session, const FeedEvents& feed,
                                 std::span<const Date> mondays) {
    std::atomic<std::size_t> finished = 0;
    return parallel_map(mondays, reads_at_once, [&](Date monday) {
        auto week = read_scan_week(app, session, feed, monday);
        const std::size_t done = ++finished;
        set_scan_progress(app, session,
                          {.message = fmt::format("Semaine {}/{}", done, mondays.size()),
                           .pct = done * pct_after_weeks / mondays.size(),
                           .phase = "scan"});
        return week;
    });
}

struct ScannedYear {
    Events events;
    CutWeeks cut_weeks;
};

struct StoredYear {
    std::span<const AgendaEvent> events;
    CutWeeks cut_weeks;
};

/// A group's year keeps whatever was not read again. A student's own keeps only the weeks that could not be. A week
/// that was not read whole keeps its stored events, and where it had none, or none that were whole, it is noted as cut.
ScannedYear assemble_year(const Scope& scope, const StoredYear& stored, std::span<const Date> mondays,
                          std::vector<WeekPage> weeks) {
    const auto was_cut = [&](const std::string& day) {
        return std::ranges::find(stored.cut_weeks, day) != stored.cut_weeks.end();
    };
    ScannedYear year;
    for (std::size_t index = 0; index < weeks.size(); ++index) {
        auto& [events, whole] = weeks[index];
        if (!whole) {
            auto earlier = events_in_week(stored.events, mondays[index]);
            auto day = date_key(mondays[index]);
            if (earlier.empty() || was_cut(day)) year.cut_weeks.push_back(std::move(day));
            if (!scope.shared) events = event_id_set(earlier, std::move(events));
        }
        std::ranges::move(events, std::back_inserter(year.events));
    }
    dedup_events(year.events);
    if (!scope.shared) return year;

    // The weeks that this scan did not cover stay in a group's year, and so does what is known of them.
    year.events = event_id_set(stored.events, std::move(year.events));
    for (const auto& day : stored.cut_weeks) {
        if (std::ranges::find(mondays, day, date_key) == mondays.end()) year.cut_weeks.push_back(day);
    }
    return year;
}

/// Empty when there is nothing worth storing.
std::optional<ScannedYear> read_year(const AppState& app, SignedInUser& user, const FeedEvents& feed) {
    const auto mondays = school_year_mondays(app.clock.local_today(), weeks_ahead);
    if (!portal_answers(app, user, mondays.front())) return std::nullopt;

    const auto& session = *user.session;
    auto weeks = read_weeks(app, session, feed, mondays);
    if (this_task::stop_requested()) return std::nullopt;

    std::size_t count = 0;
    for (const auto& week : weeks) count += week.events.size();
    if (count == 0) {
        logger.warn("scan: no events collected after full year scan",
                    {{"group_id", session.group_id}, {"user_id", session.user_id}, {"weeks", mondays.size()}});
        return std::nullopt;
    }
    logger.info(
        fmt::format("Year scan for group {}: {} events across {} weeks", session.group_id, count, weeks.size()));

    const Scope scope(session, feed);
    const auto stored = stored_year(app, scope);
    return assemble_year(
        scope, {.events = stored ? *stored : std::span<const AgendaEvent>(), .cut_weeks = stored_cut_weeks(app, scope)},
        mondays, std::move(weeks));
}

void record_codes(const AppState& app, const UserSession& session, const Events& year) {
    set_scan_progress(app, session, {.message = "Index des fiches UE…", .pct = 35, .phase = "fiche_index"});
    catalogue::record_course_codes(app, session, year);
    set_scan_progress(app, session, {.message = "Index prêt", .pct = pct_before_backfill, .phase = "fiche_index"});
}

}  // namespace

void year_scan_task(const AppState& app, SignedInUser user) {
    auto lock = app.cache.try_hold(keys::scan_lock(user.session->group_id, user.session->user_id), lock_lifetime);
    if (!lock) {
        logger.info("Year scan already in progress",
                    {{"group_id", user.session->group_id}, {"user_id", user.session->user_id}});
        return;
    }

    set_scan_progress(app, *user.session, {.message = "Démarrage du scan…", .pct = 1, .phase = "scan"});
    const auto feed = scan_feed(app, *user.session);
    const auto year = read_year(app, user, *feed);
    const auto& session = *user.session;
    if (!year) {
        clear_scan_progress(app, session);
        return;
    }

    const Scope scope(session, *feed);
    store_year(app, scope, year->events, year->cut_weeks);
    index_add(app, session.user_id, own_event_ids(year->events, *feed));
    record_codes(app, session, year->events);
    lock.reset();

    // The events just stored lack their details, however recent the last backfill.
    app.cache.del(scope.recent_backfill_key());
    start_backfill(app, user.session);
}

void start_year_scan(const AppState& app, SignedInUser user) {
    app.tasks.spawn("year scan", [&app, user = std::move(user)] { year_scan_task(app, user); });
}

void phone_year_scan(const AppState& app, std::string_view portal_cookie, std::string user_id, std::string group_id) {
    UserSession session{.auth = std::make_shared<const AuthSessionInner>(AuthSessionInner{
                            parse_cookie_header(portal_cookie), std::string(portal_cookie), app.school.portal_origin}),
                        .user_id = std::move(user_id),
                        .group_id = std::move(group_id),
                        .created_at = static_cast<std::uint64_t>(std::max<std::int64_t>(app.clock.unix_seconds(), 0))};
    // What the phone sent may hold pieces that are no cookie; the portal is sent only the pieces that are.
    if (!open_agenda_bridge(app, session)) {
        session.auth = AuthSessionInner::make(session.auth->cookies, session.auth->base_url);
    }
    year_scan_task(app, {.session = std::make_shared<const UserSession>(std::move(session))});
}

}  // namespace kova::agenda
