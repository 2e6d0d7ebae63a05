/*
 * Fills in details for the stored year's events that lack a teacher, working in the background in
 * chunks. A run takes a lock for its scope, opens the agenda, then looks up each event in two
 * caches before asking the portal. After a chunk it merges everything found so far into the newest
 * stored year, saves it and reports progress. The flag for a lost session is shared by all steps:
 * once set, no more requests go out and the run ends after saving.
 */
#include "modules/agenda/backfill.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cache/keys.hpp"
#include "core/agenda/event_details.hpp"
#include "modules/agenda/details.hpp"
#include "modules/agenda/portal_client.hpp"
#include "modules/agenda/scan_progress.hpp"
#include "modules/agenda/stored_events.hpp"
#include "modules/feeds/user_feed.hpp"
#include "platform/log.hpp"

namespace kova::agenda {
namespace {

constexpr log::Target logger{"kova::routes::api"};

constexpr auto lock_lifetime = 1h;
constexpr auto rest_between_runs = 6h;
// With 40 events to a chunk, one that finds nothing in the caches waits at least 20 seconds in
// pauses alone.
constexpr auto pause_before_request = 500ms;
// Also the most events whose details can be missing from the stored year if the process dies.
constexpr std::size_t chunk_size = 40;
// An empty detail may be filled in later, so it gets its own short lifetime and is then asked for
// again.
constexpr std::chrono::days empty_detail_lifetime{3};

std::vector<EventRef> events_to_enrich(const Events& year) {
    std::vector<EventRef> wanted;
    for (const auto& event : year) {
        // Without an id and a date there is nothing to ask the portal for, so such events stay as
        // they are.
        if (event.teachers.empty() && !event.id.empty() && !event.date.empty())
            wanted.push_back({event.id, event.date});
    }
    return wanted;
}

/// One run over `year`, under the lock of its scope.
class Backfill {
public:
    Backfill(const AppState& app, const UserSession& session, const Scope& scope, Events year)
        : app_(app),
          session_(session),
          scope_(scope),
          year_(std::move(year)),
          cut_weeks_(stored_cut_weeks(app, scope)) {}

    void run() {
        prime_agenda("backfill: agenda priming failed, continuing anyway");
        if (session_gone_) {
            logger.warn("backfill: VELD session gone, not starting",
                        {{"group_id", session_.group_id}, {"user_id", session_.user_id}});
            return;
        }

        const auto wanted = events_to_enrich(year_);
        if (wanted.empty()) return;
        logger.info(
            fmt::format("Eve-Det backfill for group {}: {} events to enrich", session_.group_id, wanted.size()));

        std::size_t done = 0;
        while (done < wanted.size()) {
            // 100 events give chunks of 40, 40 and 20; the minimum keeps the last one inside the
            // list.
            const auto chunk = std::span(wanted).subspan(done, std::min(chunk_size, wanted.size() - done));
            // A chunk that ends the run is not counted as done, though what it found has already
            // been saved.
            if (!enrich(chunk)) break;
            done += chunk.size();
            report_progress(done, wanted.size());
        }
        finish(done, wanted.size());
    }

private:
    /// Opens the agenda as a browser would before any detail, which also tells whether the session is still there.
    void prime_agenda(std::string_view complaint) {
        // The page itself is dropped; what counts is whether it could be read. Failures other than
        // a lost session are logged and the run goes on.
        const auto page = fetch_agenda_week(app_, session_, std::nullopt, calendar_);
        if (page) return;
        session_gone_ = page.error().is_session_lost();
        if (!session_gone_)
            logger.warn(complaint, {{"group_id", session_.group_id}, {"error", page.error().message()}});
    }

    /// False when the run must end.
    bool enrich(std::span<const EventRef> chunk) {
        app_.user_activity.yield_to_user(session_.user_id);
        prime_agenda("backfill: agenda re-priming failed mid-run, continuing anyway");
        if (session_gone_) return false;

        // A session lost in this loop does not break it: the remaining events can still be served
        // from the caches, while read_detail returns at once.
        for (const auto& event : chunk) {
            if (auto detail = detail_of(event)) {
                // Dropped before the detail is kept, so the details held for the whole run carry
                // no lists of learners.
                detail->learners = {};
                found_.insert_or_assign(event, std::move(*detail));
            }
        }
        // Saved before the checks below, so a chunk cut short by a lost session or a stop still
        // keeps what it found.
        write_year();
        return !session_gone_ && !this_task::stop_requested();
    }

    // Tries the entry kept for the year, then the shared detail, then the portal. Whatever the
    // later two give is written back under the year's key, so that the next run needs no request
    // for it. Nothing comes back when the page could not be read.
    std::optional<EventDetail> detail_of(const EventRef& event) {
        const auto key = keys::year_detail(event.id, event.date);
        if (const auto kept = app_.cache.get_json<EventDetail>(key)) return *kept;

        const auto lifetime = year_detail_lifetime(event.date, today_);
        // A shared detail without learners is not accepted here and leads to a request.
        if (const auto current = cached_detail(app_, event); current && !current->learners.empty()) {
            app_.cache.set_json(key, *current, lifetime);
            return *current;
        }

        auto page = read_detail(event);
        if (!page) return std::nullopt;
        if (page->detail.teachers.empty() && page->detail.learners.empty()) {
            ++empty_fetches_;
            // An empty detail is remembered only when the page really held one. Otherwise nothing
            // is stored and the next run asks again. In neither case does it reach the shared
            // details.
            if (page->found) app_.cache.set_json(key, page->detail, empty_detail_lifetime);
        } else {
            store_detail(app_, event, page->detail);
            app_.cache.set_json(key, page->detail, lifetime);
        }
        return std::move(page->detail);
    }

    std::optional<DetailPage> read_detail(const EventRef& event) {
        // The pause precedes each request, and a sleep that reports false means that no request is
        // made.
        if (session_gone_ || !app_.clock.sleep_for(pause_before_request)) return std::nullopt;
        auto page = fetch_event_detail_page(app_, session_, event, calendar_);
        if (page) return std::move(*page);

        session_gone_ = page.error().is_session_lost();
        if (!session_gone_) {
            logger.warn("backfill: failed to fetch event detail",
                        {{"event_id", event.id}, {"date", event.date}, {"error", page.error().message()}});
        }
        return std::nullopt;
    }

    /// A run lasts many minutes, in which a scan may have stored a newer year without any of the details found so far.
    void write_year() {
        if (const auto newer = stored_year(app_, scope_)) {
            // The year and its cut weeks are read again together, since they are stored together
            // below. All details found since the start are then applied, not just those of the
            // last chunk, because the newer year may lack them.
            year_ = *newer;
            cut_weeks_ = stored_cut_weeks(app_, scope_);
        }
        for (auto& event : year_) {
            const auto detail = found_.find({.id = event.id, .date = event.date});
            if (detail != found_.end()) backfill_event(event, detail->second);
            // Done for events without a detail too, so the stored year holds no learners at all.
            event.learners.clear();
        }
        store_year(app_, scope_, year_, cut_weeks_);
    }

    void report_progress(std::size_t done, std::size_t total) const {
        // Maps the work done onto the range from pct_before_backfill to 100. Multiplying first
        // matters, as done / total is zero in whole numbers until the end. The total is not zero,
        // because a run with no events returns earlier. The cap of 99 below keeps the last chunk
        // from showing 100.
        const auto pct = pct_before_backfill + done * (100 - pct_before_backfill) / total;
        set_scan_progress(app_, session_,
                          {.message = fmt::format("Enrichissement {}/{}", done, total),
                           .pct = std::min<std::size_t>(pct, 99),
                           .phase = "backfill"});
    }

    void finish(std::size_t done, std::size_t total) const {
        const log::Field group("group_id", session_.group_id);
        const log::Field user("user_id", session_.user_id);
        if (session_gone_) {
            logger.warn("backfill: VELD session gone mid-run, stopping",
                        {group, user, {"done", done}, {"total", total}});
        }
        logger.info("Eve-Det backfill complete", {group, user, {"empty_fetches", empty_fetches_}, {"total", total}});
        // Marked only when all chunks went through, so a run cut short can be taken up again
        // without the six hours' rest. Single events that failed do not prevent the mark.
        if (done == total) app_.cache.set_json(scope_.recent_backfill_key(), true, rest_between_runs);
    }

    // These three are references, so what they refer to must outlive the run. They also have to
    // stay above the members below, whose initialisers use them.
    const AppState& app_;
    const UserSession& session_;
    const Scope& scope_;
    const std::string calendar_ = user_calendar(session_.user_id);
    // Fixed at the start, so a run that passes midnight keeps judging lifetimes by the same day.
    const Date today_ = app_.clock.local_today();
    Events year_;
    CutWeeks cut_weeks_;
    std::map<EventRef, EventDetail> found_;
    std::size_t empty_fetches_ = 0;
    bool session_gone_ = false;
};

}  // namespace

void eve_det_backfill(const AppState& app, const UserSession& session) {
    const Scope scope(session, *feeds::feed_events_for_user(app, session));
    // The recent mark is looked at first, so a resting scope is not locked. The lock holds the
    // user's id, by which the branch below tells this user's own run from another's.
    const auto lock = app.cache.exists(scope.recent_backfill_key())
                          ? std::nullopt
                          : app.cache.try_hold(scope.backfill_lock_key(), lock_lifetime, session.user_id);
    if (!lock) {
        // What the scan left as its progress would stay for good, unless an earlier run of this user carries it on.
        if (app.cache.get(scope.backfill_lock_key()) != session.user_id) clear_scan_progress(app, session);
        return;
    }

    if (const auto year = stored_year(app, scope)) {
        Backfill(app, session, scope, *year).run();
    } else {
        logger.warn("backfill: year events cache missing, aborting",
                    {{"group_id", session.group_id}, {"user_id", session.user_id}, {"key", scope.year_key()}});
    }
    clear_scan_progress(app, session);
}

void start_backfill(const AppState& app, std::shared_ptr<const UserSession> session) {
    // The task shares ownership of the session, which thus lasts as long as the run. `app` is held
    // by reference and must outlive the task.
    app.tasks.spawn("detail backfill", [&app, session = std::move(session)] { eve_det_backfill(app, *session); });
}

}  // namespace kova::agenda
