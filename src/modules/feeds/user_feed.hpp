#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/agenda/feed_overlay.hpp"
#include "records/events.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

/// The school exports each student's timetable as a calendar, the feed, whose times and rooms are more reliable than
/// those of the portal's pages.
namespace kova::feeds {

/// The address that was saved for the student, which outlives sessions.
[[nodiscard]] std::optional<std::string> stored_feed_url(const AppState& app, std::string_view user_id);
/// Saves `address` without checking it.
void store_feed_url(const AppState& app, std::string_view user_id, const std::string& address);

/// At most 8 MiB of valid UTF-8, over HTTPS and without redirects.
[[nodiscard]] std::expected<std::string, IcalFetchError> fetch_feed_text(const AppState& app, std::string address);
/// The events of the feed at `address`, by portal event number.
[[nodiscard]] std::expected<FeedEvents, IcalFetchError> fetch_feed_events(const AppState& app, std::string address);

/// The cached feed, else a fresh download from the session's address or the saved one. Empty without an address, and
/// never null.
[[nodiscard]] std::expected<std::shared_ptr<const FeedEvents>, IcalFetchError> load_feed_events(
    const AppState& app, const UserSession& session);

/// The same, with a failure logged and taken for an empty feed.
[[nodiscard]] std::shared_ptr<const FeedEvents> feed_events_for_user(const AppState& app, const UserSession& session);
/// The same feed with its starts in order, for the requests that look up one week of it.
[[nodiscard]] std::shared_ptr<const agenda::IndexedFeed> indexed_feed_for_user(const AppState& app,
                                                                               const UserSession& session);

}  // namespace kova::feeds
