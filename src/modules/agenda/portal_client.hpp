#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "auth/portal_result.hpp"
#include "core/agenda/detail_page.hpp"
#include "core/agenda/event_ref.hpp"
#include "core/agenda/week_page.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

/// Single requests to the portal's classic agenda, with no cache and no second try. A lapsed bridge shows as a lost
/// session, which `with_bridge` repairs.
namespace kova::agenda {

/// The names under which the portal knows a person's calendar and a room's.
[[nodiscard]] std::string user_calendar(std::string_view user_id);
[[nodiscard]] std::string room_calendar(std::string_view room_id);

/// The page of `calendar` for the week around `day`, or without a day for the week that the portal chooses.
[[nodiscard]] PortalResult<std::string> fetch_agenda_week(const AppState& app, const UserSession& session,
                                                          std::optional<std::string_view> day,
                                                          std::string_view calendar);

/// The events of that page. One that cannot be read, or is cut before its first event, is a failure and not an empty
/// week.
[[nodiscard]] PortalResult<WeekPage> read_agenda_week(const AppState& app, const UserSession& session,
                                                      std::optional<std::string_view> day, std::string_view calendar);

[[nodiscard]] PortalResult<DetailPage> fetch_event_detail_page(const AppState& app, const UserSession& session,
                                                               const EventRef& event, std::string_view calendar);

/// Whose portal session a phone's `cookie` is. Empty when it is nobody's, or when the portal does not answer.
[[nodiscard]] std::optional<std::string> mobile_portal_user(const AppState& app, std::string_view cookie);

}  // namespace kova::agenda
