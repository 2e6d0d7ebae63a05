#include "modules/stats/year_stats.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <utility>
#include <variant>

#include "cache/keys.hpp"
#include "core/agenda/calendar.hpp"
#include "core/agenda/feed_overlay.hpp"
#include "core/emargement/pairings.hpp"
#include "core/portal/context_script.hpp"
#include "core/stats/schedule_stats.hpp"
#include "modules/agenda/backfill.hpp"
#include "modules/agenda/portal_client.hpp"
#include "modules/agenda/stored_events.hpp"
#include "modules/agenda/year_scan.hpp"
#include "modules/emargement/pairing_store.hpp"
#include "modules/emargement/sheet_lookup.hpp"
#include "modules/feeds/user_feed.hpp"
#include "modules/portal_requests.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace kova::stats {
namespace {

constexpr log::Target logger{"kova::routes::stats"};

constexpr std::chrono::weeks weeks_ahead{2};
constexpr std::chrono::seconds found_id_lifetime = std::chrono::days(30);
constexpr std::chrono::seconds missing_id_lifetime = std::chrono::days(1);

/// How names are compared: the portal writes a name with other accents on one page than on another.
std::string teacher_key(std::string_view name) {
    return text::strip_diacritics(text::trim(name));
}

/// The year as stored, or the cached weeks while it is not, as the student sees them.
agenda::Events cached_events(const AppState& app, const SignedInUser& user, const FeedEvents& feed) {
    const agenda::Scope scope(*user.session, feed);
    const auto year = agenda::stored_year(app, scope);
    const std::span<const AgendaEvent> stored = year ? std::span(*year) : std::span<const AgendaEvent>();
    maybe_spawn_scans(app, user, stored);
    auto events = stored.empty() ? collect_cached_weeks(app, *user.session, scope.shared, app.clock.local_today())
                                 : agenda::Events(stored.begin(), stored.end());
    const auto window = agenda::date_span(events);
    return agenda::merge_feed_into_events(std::move(events), feed, window);
}

const AgendaEvent* event_with_teacher(std::span<const AgendaEvent> events, std::string_view name) {
    const auto found = std::ranges::find_if(events, [name](const AgendaEvent& event) {
        return !event.id.empty() && std::ranges::any_of(event.teachers, [name](const std::string& teacher) {
            return text::trim(teacher) == name;
        });
    });
    return found == events.end() ? nullptr : &*found;
}

}  // namespace

void maybe_spawn_scans(const AppState& app, const SignedInUser& user, std::span<const AgendaEvent> year) {
    if (year.empty()) {
        agenda::start_year_scan(app, user);
        return;
    }
    const auto without_end = std::ranges::count_if(year, [](const AgendaEvent& event) { return event.end.empty(); });
    if (3 * static_cast<std::size_t>(without_end) > year.size()) agenda::start_backfill(app, user.session);
}

agenda::Events collect_cached_weeks(const AppState& app, const UserSession& session, bool has_feed, Date today) {
    agenda::Events events;
    for (const auto monday : agenda::school_year_mondays(today, weeks_ahead)) {
        const auto day = date_key(monday);
        const auto key = has_feed ? keys::group_week(session.group_id, day)
                                  : keys::user_week(session.group_id, session.user_id, day);
        if (const auto week = app.cache.get_json<agenda::Events>(key))
            events.insert(events.end(), week->begin(), week->end());
    }
    return events;
}

std::map<std::string, std::string> resolve_teacher_ids(const AppState& app, const UserSession& session,
                                                       std::span<const AgendaEvent> events,
                                                       std::span<const ScheduleStats::Hours> top_teachers) {
    std::map<std::string, std::string> ids;
    const auto calendar = agenda::user_calendar(session.user_id);
    for (const auto& [name, hours] : top_teachers) {
        const auto key = teacher_key(name);
        if (const auto cached = app.cache.get(keys::teacher_id(key))) {
            if (!cached->empty()) ids.emplace(name, *cached);
            continue;
        }
        const auto* event = event_with_teacher(events, name);
        if (event == nullptr) continue;

        const auto page =
            agenda::fetch_event_detail_page(app, session, {.id = event->id, .date = event->date}, calendar);
        if (!page) {
            // A dead session would fail for every teacher alike.
            logger.debug("stats: no teacher id, Eve-Det unread", {{"error", page.error().message()}});
            break;
        }
        const auto& detail = page->detail;
        std::optional<std::string> found;
        for (std::size_t index = 0; index < std::min(detail.teachers.size(), detail.teacher_ids.size()); ++index) {
            const auto& id = detail.teacher_ids[index];
            if (id.empty()) continue;
            const auto other = teacher_key(detail.teachers[index]);
            app.cache.set_ex(keys::teacher_id(other), id, found_id_lifetime);
            if (!found && other == key) found = id;
        }
        if (found) {
            ids.emplace(name, *found);
        } else {
            app.cache.set_ex(keys::teacher_id(key), "", missing_id_lifetime);
        }
    }
    return ids;
}

ScheduleStats year_stats(const AppState& app, const SignedInUser& user) {
    const UserSession& session = *user.session;
    const auto feed = feeds::feed_events_for_user(app, session);
    auto events = cached_events(app, user, *feed);

    const auto lookup = emargement::cached_sheet_lookup(app, session);
    const StudentSheet* sheet = lookup ? std::get_if<StudentSheet>(&*lookup) : nullptr;
    // Without a sheet the events keep their own codes and titles, and nobody else's answers count.
    const auto matching = emargement::sheet_matching(app, session.user_id, sheet);
    events = emargement::assign_event_ues(events, matching.units, matching.titles);

    // Any of a teacher's events leads to the teacher's id, so the deduplicated events serve the lookup as well.
    auto stats = compute_stats(events, matching.units);
    stats.teacher_photos = resolve_teacher_ids(app, session, events, stats.top_teachers);
    return stats;
}

std::expected<std::optional<ScheduleStats>, PhoneRefusal> phone_stats(const AppState& app, std::string_view cookie) {
    const auto script = Portal(app, std::string(cookie)).context_script().value_or("");
    const auto user_id = context_assignment(script, context_user_id).value_or("");
    if (text::parse<std::uint64_t>(user_id).value_or(0) == 0) return std::unexpected(PhoneRefusal::invalid_session);
    const auto group_id = context_assignment(script, context_group_id).value_or("");
    if (group_id.empty()) return std::unexpected(PhoneRefusal::no_group);

    const UserSession session{.user_id = std::string(user_id), .group_id = std::string(group_id)};
    const auto feed = feeds::feed_events_for_user(app, session);
    const auto year = agenda::stored_year(app, agenda::Scope(session, *feed));
    agenda::Events events = year ? *year : agenda::Events();
    const auto window = agenda::date_span(events);
    events = agenda::merge_feed_into_events(std::move(events), *feed, window);
    if (events.empty()) {
        app.tasks.spawn("phone year scan", [&app, cookie = std::string(cookie), session] {
            agenda::phone_year_scan(app, cookie, session.user_id, session.group_id);
        });
        return std::nullopt;
    }
    return compute_stats(events, {});
}

}  // namespace kova::stats
