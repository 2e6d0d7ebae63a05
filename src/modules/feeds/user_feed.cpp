#include "modules/feeds/user_feed.hpp"

#include <cstddef>
#include <utility>

#include "cache/keys.hpp"
#include "core/ical/reader.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace kova::feeds {
namespace {

constexpr log::Target logger{"kova::routes::api"};
constexpr std::chrono::days address_lifetime{400};
constexpr std::size_t max_feed_bytes = std::size_t{8} << 20;

IcalFetchError error_of(const http::Failure& failure) {
    using enum IcalFetchError::Kind;
    if (!failure.status) return {unreachable};
    if (*failure.status / 100 != 2) return {http, *failure.status};
    return {failure.kind == http::Failure::Kind::too_large ? too_large : unreadable};
}

std::shared_ptr<const agenda::IndexedFeed> no_feed() {
    static const auto empty = std::make_shared<const agenda::IndexedFeed>();
    return empty;
}

std::shared_ptr<const FeedEvents> events_of(std::shared_ptr<const agenda::IndexedFeed> feed) {
    const auto* events = &feed->events();
    return {std::move(feed), events};
}

/// The feed is kept with its starts in order, which every request for a week looks up.
std::expected<std::shared_ptr<const agenda::IndexedFeed>, IcalFetchError> load_indexed_feed(
    const AppState& app, const UserSession& session) {
    const std::string key = keys::feed_events(session.user_id);
    if (auto cached = app.cache.get_json<agenda::IndexedFeed>(key)) return cached;

    const auto address = session.ical_url.empty() ? stored_feed_url(app, session.user_id) : session.ical_url;
    if (!address) return no_feed();
    auto events = fetch_feed_events(app, *address);
    if (!events) return std::unexpected(events.error());

    auto feed = std::make_shared<const agenda::IndexedFeed>(std::move(*events));
    app.cache.set_json(key, *feed, app.config.event_cache_ttl);
    return feed;
}

}  // namespace

std::optional<std::string> stored_feed_url(const AppState& app, std::string_view user_id) {
    const auto address = app.cache.get_json<std::string>(keys::feed_url(user_id));
    if (!address || address->empty()) return std::nullopt;
    return *address;
}

void store_feed_url(const AppState& app, std::string_view user_id, const std::string& address) {
    app.cache.set_json(keys::feed_url(user_id), address, address_lifetime);
}

std::expected<std::string, IcalFetchError> fetch_feed_text(const AppState& app, std::string address) {
    auto reply = app.plain_http.send({.url = std::move(address), .max_body_bytes = max_feed_bytes});
    if (!reply) return std::unexpected(error_of(reply.error()));
    if (!reply->ok()) return std::unexpected(IcalFetchError{IcalFetchError::Kind::http, reply->status});
    if (!text::is_valid_utf8(reply->body)) return std::unexpected(IcalFetchError{IcalFetchError::Kind::unreadable});
    return std::move(reply->body);
}

std::expected<FeedEvents, IcalFetchError> fetch_feed_events(const AppState& app, std::string address) {
    const auto calendar = fetch_feed_text(app, std::move(address));
    if (!calendar) return std::unexpected(calendar.error());
    return ical::parse_feed_events(*calendar);
}

std::expected<std::shared_ptr<const FeedEvents>, IcalFetchError> load_feed_events(const AppState& app,
                                                                                  const UserSession& session) {
    auto feed = load_indexed_feed(app, session);
    if (!feed) return std::unexpected(feed.error());
    return events_of(std::move(*feed));
}

std::shared_ptr<const FeedEvents> feed_events_for_user(const AppState& app, const UserSession& session) {
    return events_of(indexed_feed_for_user(app, session));
}

std::shared_ptr<const agenda::IndexedFeed> indexed_feed_for_user(const AppState& app, const UserSession& session) {
    auto feed = load_indexed_feed(app, session);
    if (!feed) logger.warn("Failed to fetch iCal: " + feed.error().message());
    return std::move(feed).value_or(no_feed());
}

}  // namespace kova::feeds
