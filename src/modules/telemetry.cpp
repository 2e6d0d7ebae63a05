#include "modules/telemetry.hpp"

#include <limits>

#include "cache/keys.hpp"
#include "modules/feeds/user_feed.hpp"
#include "platform/text.hpp"
#include "state/app_state.hpp"

namespace kova {
namespace {

std::optional<std::string> campus_from_votes(const HashFields& votes) {
    std::optional<std::string> leader;
    auto most = std::numeric_limits<std::int64_t>::min();
    for (const auto& [campus, written] : votes) {
        const auto count = text::parse<std::int64_t>(written);
        if (!count || *count < most) continue;
        leader = campus;
        most = *count;
    }
    return leader;
}

bool has_ical_feed(const AppState& app, const UserSession& session) {
    return !session.ical_url.empty() || !feeds::stored_feed_url(app, session.user_id).value_or("").empty();
}

}  // namespace

TelemetryTags telemetry_tags(const AppState& app, const UserSession& session) {
    return {
        .campus = user_campus(app, session.user_id).value_or(""),
        .has_ical = has_ical_feed(app, session),
        .present = true,
    };
}

std::optional<std::string> user_campus(const AppState& app, std::string_view user_id) {
    return campus_from_votes(app.cache.hgetall(keys::campus_votes(user_id)));
}

}  // namespace kova
