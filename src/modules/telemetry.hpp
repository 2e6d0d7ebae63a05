#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/session.hpp"

namespace kova {

struct AppState;

/// What the head of a signed-in page tells its scripts about the user.
struct TelemetryTags {
    /// Empty when it is not known.
    std::string campus;
    bool has_ical = false;
    bool push = false;
    /// False on a page that has no user, which then carries no tags.
    bool present = false;
};

[[nodiscard]] TelemetryTags telemetry_tags(const AppState& app, const UserSession& session);

/// The campus for which the user's weeks have voted most often.
[[nodiscard]] std::optional<std::string> user_campus(const AppState& app, std::string_view user_id);

}  // namespace kova
