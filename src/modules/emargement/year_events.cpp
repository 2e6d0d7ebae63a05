/*
 * Joins the stored year with the student's feed, and drops resit invigilations from the merged
 * list so that those from either source go.
 */
#include "modules/emargement/year_events.hpp"

#include <algorithm>

#include "core/agenda/feed_overlay.hpp"
#include "modules/agenda/stored_events.hpp"
#include "modules/feeds/user_feed.hpp"
#include "platform/time.hpp"

namespace kova::emargement {

agenda::Events emargement_week_events(const AppState& app, const UserSession& session) {
    const auto feed = feeds::feed_events_for_user(app, session);
    const agenda::Scope scope(session, *feed);
    const auto stored = agenda::stored_year(app, scope);
    agenda::Events events = stored ? *stored : agenda::Events();

    // Spans the earliest to the latest readable date, whatever the order: 20 January, then 2
    // September before it, gives 2 September to 20 January. Stays empty without one.
    std::optional<agenda::DateWindow> window;
    for (const AgendaEvent& event : events) {
        const auto day = parse_date_key(event.date);
        if (!day) continue;
        window = window ? agenda::DateWindow{std::min(window->first, *day), std::max(window->last, *day)}
                        : agenda::DateWindow{*day, *day};
    }
    return agenda::drop_resit_invigilations(agenda::merge_feed_into_events(std::move(events), *feed, window));
}

}  // namespace kova::emargement
