#pragma once

#include <cstdint>
#include <string>

#include "platform/json/record.hpp"

namespace kova {

/// A student association, as an administrator registered it.
struct Asso {
    std::string slug;
    std::string name;
    /// "#RRGGBB".
    std::string color;
    /// Its public calendar.
    std::string ical_url;
    bool active = true;
    /// Who first registered it, and when, in seconds since the epoch.
    std::string added_by;
    std::int64_t added_at = 0;

    bool operator==(const Asso&) const = default;
};
KOVA_RECORD(Asso, slug, name, color, ical_url, active, added_by, added_at);

/// One event of an association's calendar.
struct AssoEvent {
    std::string asso_slug;
    std::string asso_name;
    std::string asso_color;
    std::string uid;
    std::string title;
    std::string description;
    std::string location;
    std::string url;
    /// Eight digits: year, month, day.
    std::string date;
    /// As in "09:30:00"; empty when the calendar gives no time.
    std::string start;
    std::string end;

    bool operator==(const AssoEvent&) const = default;
};
KOVA_RECORD(AssoEvent, asso_slug, asso_name, asso_color, uid, title, description, location, url, date, start, end);

}  // namespace kova
