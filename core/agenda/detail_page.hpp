#pragma once

#include <string_view>

#include "records/events.hpp"

namespace kova::agenda {

struct DetailPage {
    EventDetail detail;
    /// False when the page held no detail. `detail` is then empty, and says nothing of the event.
    bool found = false;
};

/// Reads the fragment that the portal's detail page hands to its parent window.
[[nodiscard]] DetailPage parse_event_detail(std::string_view page);

}  // namespace kova::agenda
