#pragma once

#include <algorithm>
#include <compare>
#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace kova::agenda {

/// One event on one day, which is what a detail page is about.
struct EventRef {
    std::string id;
    std::string date;

    auto operator<=>(const EventRef&) const = default;
};

/// What a request may give as an event's id.
[[nodiscard]] inline bool is_event_id(std::string_view id) {
    return !id.empty() &&
           std::ranges::all_of(id, [](char c) { return text::is_ascii_alnum(c) || c == '-' || c == '_'; });
}

/// Eight digits, whether or not they name a day.
[[nodiscard]] inline bool is_event_date(std::string_view date) {
    return date.size() == 8 && text::is_digits(date);
}

}  // namespace kova::agenda
