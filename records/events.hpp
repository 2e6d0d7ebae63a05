#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/record.hpp"

namespace kova {

/// One event of the timetable.
struct AgendaEvent {
    /// The portal's event number.
    std::string id;
    std::string title;
    std::string subtitle;
    /// Hours and minutes with a colon.
    std::string start;
    std::string end;
    std::string location;
    std::vector<std::string> teachers;
    std::string event_type;
    std::string color;
    /// Eight digits: year, month, day.
    std::string date;
    std::string moodle_url;
    std::string ue_code;
    std::vector<std::string> learners;

    bool operator==(const AgendaEvent&) const = default;
};
KOVA_RECORD(AgendaEvent, id, title, subtitle, start, end, location, teachers | may_be_missing, event_type, color, date,
            moodle_url, ue_code | may_be_missing, learners | may_be_missing);

/// What the portal's detail page says of one event.
struct EventDetail {
    std::vector<std::string> teachers;
    std::vector<std::string> teacher_ids;
    std::string location;
    std::string room_id;
    std::string description;
    std::string start;
    std::string end;
    std::vector<std::string> learners;

    bool operator==(const EventDetail&) const = default;
};
KOVA_RECORD(EventDetail, teachers | may_be_missing, teacher_ids | may_be_missing, location, room_id | may_be_missing,
            description, start | may_be_missing, end | may_be_missing, learners | may_be_missing);

/// The part of an `AgendaEvent` that the change check remembers.
struct EventSnapshot {
    std::string id;
    std::string date;
    std::string start;
    std::string end;
    std::string location;
    std::string title;

    bool operator==(const EventSnapshot&) const = default;
};
KOVA_RECORD(EventSnapshot, id, date, start, end, location, title);

/// One event of a user's own calendar feed.
struct IcalEvent {
    std::string uid;
    /// The portal's event number: the UID without its prefix.
    std::string event_id;
    std::string summary;
    /// As the feed writes them.
    std::string dtstart;
    std::string dtend;
    std::string location;

    bool operator==(const IcalEvent&) const = default;
};
KOVA_RECORD(IcalEvent, uid, event_id, summary, dtstart, dtend, location);

/// A user's feed, by `event_id`. Empty for a user without one.
using FeedEvents = std::unordered_map<std::string, IcalEvent>;

/// Why a calendar feed could not be fetched.
struct IcalFetchError {
    enum class Kind : std::uint8_t { unreachable, http, too_large, unreadable };

    Kind kind = Kind::unreachable;
    /// What the feed was refused with, for `Kind::http`.
    int status = 0;

    [[nodiscard]] std::string message() const;

    bool operator==(const IcalFetchError&) const = default;
};

}  // namespace kova
