#include "modules/calendar_export.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "auth/bridge.hpp"
#include "cache/keys.hpp"
#include "core/agenda/feed_overlay.hpp"
#include "core/ical/writer.hpp"
#include "modules/agenda/details.hpp"
#include "modules/agenda/portal_client.hpp"
#include "modules/agenda/stored_events.hpp"
#include "modules/feeds/subscription.hpp"
#include "modules/feeds/user_feed.hpp"
#include "platform/log.hpp"

namespace kova::feeds {
namespace {

using agenda::Events;

constexpr log::Target logger{"kova::routes::api"};
constexpr std::chrono::weeks exported_span{4};

/// Reads weeks with a subscription's own portal session, and stops asking once that is beyond repair.
class SubscriptionReader {
public:
    SubscriptionReader(const AppState& app, std::string_view token, std::shared_ptr<const UserSession> session)
        : app_(app), token_(token), user_{.session = std::move(session)}, given_up_(is_subscription_dead(app, token)) {}

    [[nodiscard]] std::optional<Events> week(std::string_view monday) {
        if (given_up_) return std::nullopt;
        auto page = read(*user_.session, monday);
        if (!page && page.error().is_session_lost()) page = read_over_new_bridge(monday);
        // A calendar program deletes what a week cut short leaves out, until its next download.
        if (page && !page->whole) page = std::unexpected(ServiceError::service("la page de l'agenda est tronquée"));
        if (page) return std::move(page->events);

        logger.warn("ical feed: could not read a week",
                    {{"user_id", user_.session->user_id}, {"week", monday}, {"error", page.error().message()}});
        if (page.error().is_session_lost()) {
            mark_subscription_dead(app_, token_);
            given_up_ = true;
        }
        return std::nullopt;
    }

private:
    [[nodiscard]] PortalResult<agenda::WeekPage> read(const UserSession& session, std::string_view monday) const {
        return agenda::read_agenda_week(app_, session, monday, agenda::user_calendar(session.user_id));
    }

    [[nodiscard]] PortalResult<agenda::WeekPage> read_over_new_bridge(std::string_view monday) {
        SignedInUser renewed = user_;
        if (const auto bridge = ensure_bridge(app_, renewed, Revival::after_lapse); !bridge) {
            given_up_ = true;
            return std::unexpected(bridge.error());
        }
        auto page = read(*renewed.session, monday);
        if (page) {
            user_ = std::move(renewed);
            save_subscription_session(app_, token_, *user_.session);
        }
        return page;
    }

    const AppState& app_;
    std::string_view token_;
    SignedInUser user_;
    bool given_up_;
};

std::shared_ptr<const FeedEvents> feed_or_none(const AppState& app, const UserSession& session) {
    auto feed = load_feed_events(app, session);
    if (feed) return std::move(*feed);
    logger.warn("flux iCal illisible pour l'export : " + feed.error().message(), {{"user_id", session.user_id}});
    return std::make_shared<const FeedEvents>();
}

std::optional<Events> find_week(const AppState& app, const agenda::Scope& scope, SubscriptionReader& portal,
                                std::span<const AgendaEvent> year, const agenda::CutWeeks& cut_weeks, Date monday) {
    const std::string day = date_key(monday);
    const std::string key = scope.week_key(day);
    // The timetable keeps a week cut short for a few minutes, which a subscriber would keep far longer.
    if (const auto cached = app.cache.get_json<Events>(key); cached && !app.cache.exists(keys::week_cut_short(key))) {
        return *cached;
    }
    if (auto fresh = portal.week(day)) return fresh;
    // The year may hold only part of a week that the scan could not read whole.
    if (std::ranges::find(cut_weeks, day) != cut_weeks.end()) return std::nullopt;
    // The year does not tell an empty week from one that was never scanned.
    Events scanned = agenda::events_in_week(year, monday);
    if (scanned.empty()) return std::nullopt;
    return scanned;
}

// The portal's grid names no teacher, and the export asks for no detail page: it takes what others have read.
void complete_teachers(const AppState& app, Events& events, std::span<const AgendaEvent> year) {
    std::map<std::string_view, const AgendaEvent*> taught;
    for (const AgendaEvent& event : year) {
        if (!event.teachers.empty()) taught[event.id] = &event;
    }
    for (AgendaEvent& event : events) {
        if (!event.teachers.empty()) continue;
        if (const auto scanned = taught.find(event.id); scanned != taught.end()) {
            event.teachers = scanned->second->teachers;
        } else if (const auto detail = agenda::cached_detail(app, {event.id, event.date})) {
            event.teachers = detail->teachers;
        }
    }
}

}  // namespace

std::optional<std::string> export_calendar(const AppState& app, std::string_view token, const UserSession& session) {
    prolong_subscription(app, token, session.user_id);
    const auto feed = feed_or_none(app, session);
    const agenda::Scope scope(session, *feed);
    const auto stored = agenda::stored_year(app, scope);
    const auto year = stored ? std::span(*stored) : std::span<const AgendaEvent>();
    const auto cut_weeks = agenda::stored_cut_weeks(app, scope);

    const Date first = monday_of(app.clock.local_today());
    const agenda::DateWindow window{first, first + exported_span - std::chrono::days(1)};
    SubscriptionReader portal(app, token, std::make_shared<const UserSession>(session));
    Events events;
    for (Date monday = window.first; monday <= window.last; monday += std::chrono::weeks(1)) {
        auto week = find_week(app, scope, portal, year, cut_weeks, monday);
        if (!week) {
            logger.warn("ical feed: nothing to serve, refusing rather than emptying the subscriber's calendar",
                        {{"user_id", session.user_id}});
            return std::nullopt;
        }
        std::ranges::move(*week, std::back_inserter(events));
    }

    events = agenda::merge_feed_into_events(std::move(events), *feed, window);
    // A class that has moved to another week may still be in the cached copy of its old one.
    agenda::dedup_events(events);
    complete_teachers(app, events, year);
    return ical::write_ics_calendar(events, app.config.ical_uid_domain);
}

}  // namespace kova::feeds
