#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "auth/portal_result.hpp"
#include "auth/signed_in_user.hpp"
#include "core/agenda/event_lists.hpp"
#include "state/app_state.hpp"

namespace kova::agenda {

struct Week {
    /// Without their learners. A cached week's list may be shared with other requests for it.
    std::shared_ptr<const Events> events;
    bool from_cache = false;
};

/// The student's week around `day`, or the current one, with details, Moodle links and course-unit codes. A week is
/// cached under the very text of `day`, so ask by its Monday. It may repair the bridge, which updates `user`. When the
/// portal fails, a cached week that was due to be read again is given in place of the failure.
[[nodiscard]] PortalResult<Week> load_week_planning(const AppState& app, SignedInUser& user,
                                                    std::optional<std::string_view> day);

}  // namespace kova::agenda
