#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/agenda/event_lists.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

namespace kova::agenda {

/// Whose lists of events a student reads and writes. With a feed to tell their events apart, the students of a group
/// share their lists; without one, a student has lists alone.
struct Scope {
    Scope(const UserSession& session, const FeedEvents& feed);

    /// `day` is the text by which the week was asked for. The pages give its Monday.
    [[nodiscard]] std::string week_key(std::string_view day) const;
    [[nodiscard]] std::string year_key() const;
    [[nodiscard]] std::string backfill_lock_key() const;
    [[nodiscard]] std::string recent_backfill_key() const;

    bool shared;
    std::string group_id;
    std::string user_id;
};

/// The Mondays, as "YYYYMMDD", of the weeks of a stored year that no page showed whole: what the year holds of them may
/// be only part of them.
using CutWeeks = std::vector<std::string>;

/// The year as the scan and the backfill left it, or null. A shared one still has to go through
/// `merge_feed_into_events`.
[[nodiscard]] std::shared_ptr<const Events> stored_year(const AppState& app, const Scope& scope);
/// The weeks of the stored year that are not whole; none for a year stored before such weeks were noted.
[[nodiscard]] CutWeeks stored_cut_weeks(const AppState& app, const Scope& scope);
/// Stores the year and the weeks of it that are not whole, for the same time.
void store_year(const AppState& app, const Scope& scope, const Events& year, const CutWeeks& cut_weeks);

/// Notes events as the user's own. Only those who take part in an event may see who else does.
void index_add(const AppState& app, std::string_view user_id, const std::vector<std::string>& event_ids);
[[nodiscard]] bool is_own_event(const AppState& app, std::string_view user_id, std::string_view event_id);

}  // namespace kova::agenda
