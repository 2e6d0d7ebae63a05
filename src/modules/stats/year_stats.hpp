#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "auth/signed_in_user.hpp"
#include "core/agenda/event_lists.hpp"
#include "records/stats.hpp"
#include "state/app_state.hpp"

/// The figures of a student's school year, from what the timetable, the year scan and the backfill cached. Nothing
/// waits for the portal's agenda: a year that is missing or poor starts the scan or the backfill, and what is cached is
/// answered meanwhile.
namespace kova::stats {

/// With the teachers' portal ids, so that the page can show their photos, and the course units that the student's
/// attendance sheet and their answers for course titles give the events. A sheet not yet looked up is looked up on
/// Moodle, once, and kept.
[[nodiscard]] ScheduleStats year_stats(const AppState& app, const SignedInUser& user);

/// Starts the year scan for an empty year, and the backfill for one in which over a third of the events lack an end.
void maybe_spawn_scans(const AppState& app, const SignedInUser& user, std::span<const AgendaEvent> year);

/// The weeks that the timetable cached, from that of 1 September to two weeks after the current one.
[[nodiscard]] agenda::Events collect_cached_weeks(const AppState& app, const UserSession& session, bool has_feed,
                                                  Date today);

/// From the name of each of `top_teachers` to their portal id, where an event's detail tells it. Ids are cached a
/// month, and the lack of one a day. The first detail that cannot be read ends the search.
[[nodiscard]] std::map<std::string, std::string> resolve_teacher_ids(
    const AppState& app, const UserSession& session, std::span<const AgendaEvent> events,
    std::span<const ScheduleStats::Hours> top_teachers);

enum class PhoneRefusal : std::uint8_t { invalid_session, no_group };

/// The figures of the student whose portal session `cookie` is, without photos. Empty while nothing is cached, in
/// which case the year scan has been started.
[[nodiscard]] std::expected<std::optional<ScheduleStats>, PhoneRefusal> phone_stats(const AppState& app,
                                                                                    std::string_view cookie);

}  // namespace kova::stats
