#include "routes/agenda.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modules/agenda/details.hpp"
#include "modules/agenda/roster.hpp"
#include "modules/agenda/scan_progress.hpp"
#include "modules/agenda/week.hpp"
#include "platform/json/value.hpp"
#include "records/requests.hpp"
#include "routes/portal_failure.hpp"

namespace kova::routes {
namespace {

using agenda::EventRef;

constexpr std::size_t max_batch_size = 100;

struct WeekAnswer {
    bool cached = false;
    std::shared_ptr<const agenda::Events> events;
};
KOVA_SORTED_RECORD(WeekAnswer, cached, events);

Extracted<EventRef> read_event_ref(const Request& request) {
    const auto refusal = [](std::string_view why) { return std::unexpected(text_answer(Status::bad_request, why)); };
    auto query = read_query<std::map<std::string, std::string>>(request);
    if (!query) return std::unexpected(std::move(query.error()));
    if (!query->contains("id")) return refusal("Missing ?id=");
    if (!agenda::is_event_id(query->at("id"))) return refusal("Invalid event ID");
    if (!query->contains("date")) return refusal("Missing ?date=");
    if (!agenda::is_event_date(query->at("date"))) return refusal("Invalid date (expected YYYYMMDD)");
    return EventRef{.id = query->at("id"), .date = query->at("date")};
}

/// Elements that are malformed or repeated are skipped.
std::vector<EventRef> batch_request_items(const json::Array& elements) {
    std::vector<EventRef> items;
    for (const auto& element : elements) {
        EventRef item{.id = std::string(element["id"].as_string().value_or("")),
                      .date = std::string(element["date"].as_string().value_or(""))};
        if (!agenda::is_event_id(item.id) || !agenda::is_event_date(item.date)) continue;
        if (std::ranges::find(items, item) == items.end()) items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

Response planning_events(const AppState& app, Request& request) {
    const auto query = read_query<WeekQuery>(request);
    if (!query) return query.error();
    auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    auto week = agenda::load_week_planning(app, *user, query->date ? query->date : query->start);
    if (!week) return portal_failure(app, *user, week.error());
    return with_cache_status(json_answer(WeekAnswer{week->from_cache, std::move(week->events)}), week->from_cache);
}

Response event_detail(const AppState& app, Request& request) {
    auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const auto event = read_event_ref(request);
    if (!event) return event.error();
    const auto loaded = agenda::load_event_detail(app, *user, *event);
    if (!loaded) return portal_failure(app, *user, loaded.error());
    return with_cache_status(json_answer(loaded->detail), loaded->from_cache);
}

Response event_roster(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const auto event = read_event_ref(request);
    if (!event) return event.error();
    const auto members = agenda::load_roster(app, user->session->user_id, *event);
    if (members) {
        return json_answer(json::Object{
            {"count", members->size()}, {"known", true}, {"members", json::to_value(*members)}, {"ok", true}});
    }
    if (members.error() == agenda::NoRoster::not_own_event) {
        return json_answer(json::Object{{"error", "not your event"}, {"ok", false}}, Status::not_found);
    }
    return json_answer(json::Object{{"known", false}, {"members", json::Array()}, {"ok", true}});
}

Response events_batch(const AppState& app, Request& request) {
    auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const auto elements = read_json<json::Array>(request);
    if (!elements) return elements.error();
    if (elements->size() > max_batch_size) return text_answer(Status::payload_too_large, "Batch too large (max 100)");
    const auto batch = agenda::load_detail_batch(app, *user, batch_request_items(*elements));
    return batch ? json_answer(*batch) : portal_failure(app, *user, batch.error());
}

Response scan_status(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    return json_answer(agenda::scan_progress(app, *user->session));
}

}  // namespace kova::routes
