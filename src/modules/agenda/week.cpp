#include "modules/agenda/week.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "auth/bridge.hpp"
#include "auth/portal_health.hpp"
#include "cache/keys.hpp"
#include "core/agenda/feed_overlay.hpp"
#include "core/agenda/schedule_diff.hpp"
#include "modules/agenda/change_check.hpp"
#include "modules/agenda/enrichment.hpp"
#include "modules/agenda/portal_client.hpp"
#include "modules/agenda/stored_events.hpp"
#include "modules/catalogue/code_recording.hpp"
#include "modules/feeds/user_feed.hpp"
#include "platform/log.hpp"

namespace kova::agenda {
namespace {

using std::chrono::seconds;

constexpr log::Target logger{"kova::routes::api"};

constexpr seconds week_lifetime = 1h;
// For a week that is empty or may be incomplete, and between two tries at a portal that fails.
constexpr seconds doubtful_lifetime = 5min;

constexpr auto feed_index_interval = 1min;
constexpr auto own_events_interval = 1min;

constexpr auto flight_lifetime = 25s;
constexpr auto flight_patience = 20s;
constexpr auto flight_poll = 800ms;

DateWindow week_around(const AppState& app, std::string_view day) {
    const auto date = parse_date_key(day);
    return week_range(date ? *date : app.clock.local_today());
}

/// One call of `load_week_planning`.
class WeekLoad {
public:
    WeekLoad(const AppState& app, SignedInUser& user, std::optional<std::string_view> day)
        : app_(app),
          user_(user),
          asked_day_(day),
          day_(day.value_or("today")),
          window_(week_around(app, day_)),
          feed_(feeds::indexed_feed_for_user(app, session())),
          scope_(session(), feed_->events()),
          key_(scope_.week_key(day_)) {}

    PortalResult<Week> run() {
        const auto stored = stored_week();
        if (stored && !is_stale(*stored)) return answer_from_cache(stored);
        if (!stored && scope_.shared) {
            const auto arrived = await_other_reader();
            if (arrived && !is_stale(*arrived)) return answer_from_cache(arrived);
        }

        auto page = read_portal();
        if (page) return answer_from_page(std::move(*page));
        if (!stored) return std::unexpected(std::move(page.error()));

        check_portal_session(app_, user_, page.error());
        mark_reread(doubtful_lifetime);
        return answer_from_cache(stored);
    }

private:
    [[nodiscard]] const UserSession& session() const { return *user_.session; }
    [[nodiscard]] std::shared_ptr<const Events> stored_week() const { return app_.cache.get_json<Events>(key_); }

    [[nodiscard]] std::string reread_key() const {
        return keys::week_reread(session().group_id, session().user_id, day_);
    }
    void mark_reread(seconds lifetime) const { app_.cache.set_json(reread_key(), true, lifetime); }

    /// The group's list may come from classmates who take other courses. The marker keeps an event that only the feed
    /// has from sending every request to the portal.
    [[nodiscard]] bool is_stale(const Events& stored) const {
        return window_has_days(stored, *feed_, window_) && !app_.cache.exists(reread_key());
    }

    /// Null when reading the portal falls to us, or when whoever it fell to takes too long.
    [[nodiscard]] std::shared_ptr<const Events> await_other_reader() const {
        const auto& clock = app_.clock;
        auto asked_at = clock.steady_now();
        const auto deadline = asked_at + flight_patience;
        if (app_.cache.acquire_flight(keys::flight(key_), flight_lifetime)) return nullptr;

        // The shared service may hang, so a further look is taken only if one as slow as the last would end in time.
        while (clock.steady_now() + flight_poll + clock.elapsed_since(asked_at) <= deadline) {
            if (!clock.sleep_for(flight_poll)) break;
            asked_at = clock.steady_now();
            if (auto stored = stored_week()) return stored;
        }
        return nullptr;
    }

    [[nodiscard]] PortalResult<WeekPage> read_portal() {
        const auto started = app_.clock.steady_now();
        auto page = with_bridge(app_, user_, [&](const UserSession& current) {
            return read_agenda_week(app_, current, asked_day_, user_calendar(current.user_id));
        });
        logger.info("planning: agenda fetched", {{"elapsed_ms", app_.clock.elapsed_since(started)}});
        return page;
    }

    [[nodiscard]] Week answer_from_cache(const std::shared_ptr<const Events>& stored) const {
        catalogue::record_codes_task(app_, session(), *stored);
        auto view = feed_->week_view(stored, window_);
        // A view drawn before holds nothing that was not noted then, so noting it again only renews the notes.
        if (view.drawn || app_.cache.set_nx_ex(keys::week_indexed(session().user_id, key_), own_events_interval))
            note_own_events(*view.events);
        return {.events = std::move(view.events), .from_cache = true};
    }

    [[nodiscard]] Week answer_from_page(WeekPage page) const {
        overlay_feed_times(page.events, feed_->events());
        const bool has_every_detail = enrich_fresh_week(app_, session(), page.events, day_);
        const seconds lifetime = page.whole && has_every_detail ? week_lifetime : doubtful_lifetime;
        auto stored = store(std::move(page.events), lifetime);
        if (page.whole) {
            app_.cache.del(keys::week_cut_short(key_));
        } else {
            app_.cache.set_json(keys::week_cut_short(key_), true, lifetime);
        }
        if (!stored.empty()) catalogue::record_codes_task(app_, session(), stored);

        Week week{.events = std::make_shared<const Events>(merge_feed_into_events(std::move(stored), *feed_, window_))};
        note_own_events(*week.events);
        if (page.whole) start_change_check(*week.events);
        return week;
    }

    /// Gives the list as it is now stored, which for a group includes what its other members have read.
    [[nodiscard]] Events store(Events events, seconds lifetime) const {
        if (scope_.shared) {
            if (const auto others = stored_week()) events = event_id_set(*others, std::move(events));
            mark_reread(lifetime);
        }
        if (events.empty()) lifetime = std::min(app_.config.event_cache_ttl, doubtful_lifetime);
        app_.cache.set_json(key_, events, lifetime);
        return events;
    }

    void note_own_events(const Events& events) const {
        // Noting a year of events costs several times as much as all the rest of a cached answer.
        const auto& user_id = session().user_id;
        const bool whole_feed = scope_.shared && app_.cache.set_nx_ex(keys::feed_indexed(user_id), feed_index_interval);
        index_add(app_, user_id, whole_feed ? own_event_ids(events, feed_->events()) : own_event_ids(events, {}));
    }

    void start_change_check(const Events& events) const {
        // Without its detail an event starts on the hour, which would pass for a move.
        if (std::ranges::any_of(events, &std::string::empty, &AgendaEvent::end)) return;

        auto monday = events.empty() ? date_key(window_.first)
                                     : week_monday(std::ranges::min_element(events, {}, &AgendaEvent::date)->date);
        app_.tasks.spawn("agenda change check",
                         [&app = app_, user_id = session().user_id, monday = std::move(monday),
                          reading = event_views(events)] { agenda_change_check(app, user_id, monday, reading); });
    }

    const AppState& app_;
    SignedInUser& user_;
    std::optional<std::string_view> asked_day_;
    std::string_view day_;
    DateWindow window_;
    std::shared_ptr<const IndexedFeed> feed_;
    Scope scope_;
    std::string key_;
};

}  // namespace

PortalResult<Week> load_week_planning(const AppState& app, SignedInUser& user, std::optional<std::string_view> day) {
    return WeekLoad(app, user, day).run();
}

}  // namespace kova::agenda
