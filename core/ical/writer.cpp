#include "core/ical/writer.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <vector>

#include <fmt/core.h>

#include "platform/text.hpp"
#include "platform/time.hpp"

namespace kova::ical {
namespace {

using std::chrono::seconds;

constexpr std::string_view calendar_header =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//KOVA//Norvane//FR\r\n"
    "CALSCALE:GREGORIAN\r\n"
    "METHOD:PUBLISH\r\n"
    "X-WR-CALNAME:KOVA - Emploi du temps\r\n"
    "X-WR-TIMEZONE:Europe/Paris\r\n";

/// The time since midnight that "08:15" or "08:15:30" names.
std::optional<seconds> parse_time_of_day(std::string_view time) {
    const auto fields = text::split(time, ":");
    if (fields.size() != 2 && fields.size() != 3) return std::nullopt;
    const auto hour = text::parse<unsigned>(fields[0]);
    const auto minute = text::parse<unsigned>(fields[1]);
    const auto second = text::parse<unsigned>(fields.size() == 3 ? fields[2] : "0");
    if (!hour || !minute || !second || *hour >= 24 || *minute >= 60 || *second >= 60) return std::nullopt;
    return 1h * *hour + 1min * *minute + 1s * *second;
}

seconds derived_end(seconds start) {
    return std::min<seconds>(std::chrono::floor<std::chrono::minutes>(start) + 1h, 24h - 1s);
}

std::string ics_datetime(Date day, seconds time) {
    return format_time(day + time, "%Y%m%dT%H%M%S");
}

std::string ics_escape(std::string_view value) {
    std::string escaped;
    for (const char c : value) {
        switch (c) {
            case '\r': break;
            case '\n': escaped += "\\n"; break;
            case '\\':
            case ';':
            case ',': escaped += {'\\', c}; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string uid_of(const AgendaEvent& event, std::string_view domain) {
    const std::string raw = fmt::format("kova-{}-{}@{}", event.id, event.date, domain);
    std::string uid;
    for (const char32_t c : text::Characters(raw)) {
        if (!text::is_control(c)) text::append(uid, c);
    }
    return uid;
}

std::string description_of(const AgendaEvent& event) {
    std::vector<std::string> parts;
    if (!event.subtitle.empty()) parts.push_back(event.subtitle);
    if (!event.teachers.empty()) parts.push_back("Enseignant: " + text::join(event.teachers, ", "));
    if (!event.event_type.empty()) parts.push_back("Type: " + event.event_type);
    if (!event.moodle_url.empty()) parts.push_back("Moodle: " + event.moodle_url);
    return text::join(parts, "\n");
}

std::string attendee_line(std::string teacher) {
    // A quoted parameter has no escapes.
    std::ranges::replace_if(teacher, [](char c) { return c == '\n' || c == '\r' || c == '"'; }, ' ');
    if (text::is_blank(teacher)) return {};
    return fmt::format(
        "ATTENDEE;ROLE=CHAIR;CUTYPE=INDIVIDUAL;PARTSTAT=ACCEPTED;RSVP=FALSE;CN=\"{}\":invalid:nomail\r\n",
        text::trim(teacher));
}

void append_event(std::string& calendar, const AgendaEvent& event, std::string_view uid_domain) {
    const auto day = parse_date_key(event.date);
    const auto start = parse_time_of_day(event.start);
    if (!day || !start) return;
    // Calendar applications drop an event that ends before it starts, so such an end counts as none.
    const auto given_end = parse_time_of_day(event.end);
    const seconds end = given_end && *given_end > *start ? *given_end : derived_end(*start);

    fmt::format_to(std::back_inserter(calendar),
                   "BEGIN:VEVENT\r\n"
                   "UID:{}\r\n"
                   "DTSTART;TZID=Europe/Paris:{}\r\n"
                   "DTEND;TZID=Europe/Paris:{}\r\n"
                   "SUMMARY:{}\r\n"
                   "LOCATION:{}\r\n"
                   "DESCRIPTION:{}\r\n",
                   uid_of(event, uid_domain), ics_datetime(*day, *start), ics_datetime(*day, end),
                   ics_escape(event.title), ics_escape(event.location), ics_escape(description_of(event)));
    for (const std::string& teacher : event.teachers) calendar += attendee_line(teacher);
    calendar += "END:VEVENT\r\n";
}

}  // namespace

std::string write_ics_calendar(std::span<const AgendaEvent> events, std::string_view uid_domain) {
    std::string calendar(calendar_header);
    for (const AgendaEvent& event : events) append_event(calendar, event, uid_domain);
    calendar += "END:VCALENDAR\r\n";
    return calendar;
}

}  // namespace kova::ical
