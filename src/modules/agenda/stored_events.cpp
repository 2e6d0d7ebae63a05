/*
 * Keeps a year of events, the note of its incomplete weeks and the ids of a user's own events in
 * the cache. A scope chooses between group and personal keys once, when it is built, so a reader
 * finds what a writer stored only if both scopes made the same choice.
 */
#include "modules/agenda/stored_events.hpp"

#include "cache/keys.hpp"

namespace kova::agenda {
namespace {

constexpr auto year_lifetime = 1h;
constexpr std::chrono::days own_events_lifetime{7};

}  // namespace

Scope::Scope(const UserSession& session, const FeedEvents& feed)
    : shared(!feed.empty()), group_id(session.group_id), user_id(session.user_id) {}

std::string Scope::week_key(std::string_view day) const {
    return shared ? keys::group_week(group_id, day) : keys::user_week(group_id, user_id, day);
}

std::string Scope::year_key() const {
    return shared ? keys::group_year(group_id) : keys::user_year(group_id, user_id);
}

std::string Scope::backfill_lock_key() const {
    return shared ? keys::backfill_lock(group_id) : keys::backfill_lock(group_id, user_id);
}

std::string Scope::recent_backfill_key() const {
    return shared ? keys::recent_backfill(group_id) : keys::recent_backfill(group_id, user_id);
}

std::shared_ptr<const Events> stored_year(const AppState& app, const Scope& scope) {
    return app.cache.get_json<Events>(scope.year_key());
}

CutWeeks stored_cut_weeks(const AppState& app, const Scope& scope) {
    const auto weeks = app.cache.get_json<CutWeeks>(keys::year_weeks_cut_short(scope.year_key()));
    return weeks ? *weeks : CutWeeks();
}

void store_year(const AppState& app, const Scope& scope, const Events& year, const CutWeeks& cut_weeks) {
    // While the year is replaced, a reader takes a week that was cut in either the old year or the new one as cut.
    const auto cut_key = keys::year_weeks_cut_short(scope.year_key());
    // For example, with 20250106 cut in the old year and 20250113 in the new, both are noted until
    // the new year is in place; then two differs from one, and the note is rewritten with 20250113
    // alone.
    auto either = stored_cut_weeks(app, scope);
    either.insert(either.end(), cut_weeks.begin(), cut_weeks.end());
    if (!either.empty()) app.cache.set_json(cut_key, either, year_lifetime);
    app.cache.set_json(scope.year_key(), year, year_lifetime);
    if (cut_weeks.empty()) {
        app.cache.del(cut_key);
    } else if (either.size() != cut_weeks.size()) {
        // Equal sizes would mean that the old note was empty and the one written above is already
        // right.
        app.cache.set_json(cut_key, cut_weeks, year_lifetime);
    }
}

void index_add(const AppState& app, std::string_view user_id, const std::vector<std::string>& event_ids) {
    app.cache.sadd_with_ttl(keys::own_events(user_id), event_ids, own_events_lifetime);
}

bool is_own_event(const AppState& app, std::string_view user_id, std::string_view event_id) {
    // An id that was never noted, or whose set has lapsed, does not count as the user's own, and
    // `load_roster` then refuses it.
    return app.cache.sismember(keys::own_events(user_id), event_id);
}

}  // namespace kova::agenda
