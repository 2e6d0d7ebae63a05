#include "modules/assos/assos.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/core.h>

#include "cache/keys.hpp"
#include "core/ical/addresses.hpp"
#include "core/ical/reader.hpp"
#include "platform/log.hpp"
#include "platform/tasks.hpp"
#include "platform/text.hpp"

namespace kova::assos {
namespace {

using namespace std::chrono_literals;

constexpr log::Target logger{"kova::modules::assos"};

constexpr Cache::Lifetime record_lifetime = 3650 * 24h;
constexpr Cache::Lifetime events_lifetime = 1h;
constexpr std::size_t min_slug_characters = 2;
constexpr std::size_t max_slug_characters = 32;
constexpr std::size_t max_name_bytes = 120;
constexpr std::size_t color_bytes = 7;
// Calendars of a few years of events weigh a few hundred kilobytes.
constexpr std::size_t max_calendar_bytes = std::size_t{8} << 20;
constexpr unsigned max_calendar_redirects = 10;
constexpr std::size_t calendars_at_once = 8;

bool is_slug_character(char32_t c) {
    return text::is_ascii_lower(c) || text::is_ascii_digit(c) || c == '-';
}

/// The association's calendar, or nothing when it cannot be had. Every hop must lead to a public https address, as
/// the registered one does, and an error page is no calendar.
std::optional<std::string> download_calendar(const AppState& app, const Asso& asso) {
    http::Outgoing request{.url = asso.ical_url};
    request.redirects = http::Redirects{.limit = max_calendar_redirects,
                                        .allows = [](const Url& url) { return ical::is_public_https_url(url.text()); }};
    request.max_body_bytes = max_calendar_bytes;
    const auto reply = app.plain_http.send(std::move(request));
    if (!reply) {
        using enum http::Failure::Kind;
        const bool in_body = reply.error().kind == broken_body || reply.error().kind == too_large;
        logger.warn(
            fmt::format("asso {}: {} failed: {}", asso.slug, in_body ? "body read" : "fetch", reply.error().message));
        return std::nullopt;
    }
    if (!reply->ok()) {
        logger.warn(fmt::format("asso {}: fetch failed: status {}", asso.slug, reply->status));
        return std::nullopt;
    }
    return reply->text();
}

}  // namespace

bool is_valid_slug(std::string_view slug) {
    const std::size_t characters = text::character_count(slug);
    return characters >= min_slug_characters && characters <= max_slug_characters && slug != "all" &&
           std::ranges::all_of(text::Characters(slug), is_slug_character);
}

bool is_hex_color(std::string_view color) {
    return color.size() == color_bytes && color.front() == '#' &&
           std::ranges::all_of(color.substr(1), [](unsigned char c) { return text::is_ascii_hex(c); });
}

std::shared_ptr<const Asso> get_asso(const Cache& cache, std::string_view slug) {
    return cache.get_json<Asso>(keys::asso(slug));
}

std::vector<Asso> list_assos(const Cache& cache) {
    std::vector<Asso> listed;
    for (const std::string& slug : cache.smembers(keys::asso_index)) {
        if (const auto asso = get_asso(cache, slug)) listed.push_back(*asso);
    }
    std::ranges::stable_sort(listed, {}, [](const Asso& asso) { return text::lower(asso.name); });
    return listed;
}

std::expected<Asso, std::string> save_asso(const Cache& cache, const AssoUpsertBody& body, std::string_view admin_id,
                                           std::int64_t now) {
    std::string slug = text::lower(text::trim(body.slug));
    if (!is_valid_slug(slug)) return std::unexpected("Invalid slug");
    const std::string_view name = text::trim(body.name);
    if (name.empty() || body.name.size() > max_name_bytes) return std::unexpected("Invalid name");
    if (!is_hex_color(body.color)) return std::unexpected("Invalid color (use #RRGGBB)");
    if (!ical::is_public_https_url(body.ical_url)) return std::unexpected("Invalid iCal URL");

    const auto stored = get_asso(cache, slug);
    Asso asso{.slug = std::move(slug),
              .name = std::string(name),
              .color = body.color,
              .ical_url = body.ical_url,
              .active = body.active.value_or(true),
              .added_by = stored ? stored->added_by : std::string(admin_id),
              .added_at = stored ? stored->added_at : now};
    cache.set_json(keys::asso(asso.slug), asso, record_lifetime);
    cache.sadd(keys::asso_index, asso.slug);
    // The next request reads the calendar again, with the new name and colour.
    cache.del(keys::asso_events(asso.slug));
    return asso;
}

void delete_asso(const Cache& cache, std::string_view slug) {
    cache.del(keys::asso(slug));
    cache.del(keys::asso_events(slug));
    cache.srem(keys::asso_index, slug);
}

std::vector<AssoEvent> fetch_asso_events(const AppState& app, std::string_view slug) {
    const auto asso = get_asso(app.cache, slug);
    if (!asso || !asso->active) return {};
    const std::string key = keys::asso_events(slug);
    if (const auto cached = app.cache.get_json<std::vector<AssoEvent>>(key)) return *cached;

    const auto calendar = download_calendar(app, *asso);
    if (!calendar) return {};
    std::vector<AssoEvent> events;
    for (ical::IcsReaderEvent& event : ical::parse_ics_events(*calendar)) {
        if (auto converted = ical::asso_event_from_ics(*asso, std::move(event)))
            events.push_back(std::move(*converted));
    }
    app.cache.set_json(key, events, events_lifetime);
    return events;
}

std::vector<AssoEvent> all_asso_events(const AppState& app) {
    const std::vector<Asso> listed = list_assos(app.cache);
    const auto lists =
        parallel_map(listed, calendars_at_once, [&](const Asso& asso) { return fetch_asso_events(app, asso.slug); });
    std::vector<AssoEvent> events;
    for (const auto& list : lists) events.insert(events.end(), list.begin(), list.end());
    return events;
}

}  // namespace kova::assos
