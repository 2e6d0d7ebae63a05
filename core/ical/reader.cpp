#include "core/ical/reader.hpp"

#include <algorithm>
#include <utility>

#include "core/ical/date_time.hpp"
#include "platform/text.hpp"

namespace kova::ical {
namespace {

constexpr std::string_view event_begin = "BEGIN:VEVENT";
constexpr std::string_view event_end = "END:VEVENT";

/// Removes the first line from `calendar` and returns it without its line break.
std::string_view pop_line(std::string_view& calendar) {
    const std::string_view line = text::before(calendar, "\n");
    calendar.remove_prefix(std::min(line.size() + 1, calendar.size()));
    return text::strip_suffix(line, "\r").value_or(line);
}

/// The same, with the lines that continue it.
std::string pop_unfolded_line(std::string_view& calendar) {
    std::string line(pop_line(calendar));
    while (calendar.starts_with(' ') || calendar.starts_with('\t')) line += pop_line(calendar).substr(1);
    return line;
}

std::string_view without_padding(std::string_view line) {
    constexpr std::string_view byte_order_mark = "\uFEFF";
    while (line.starts_with(byte_order_mark)) line.remove_prefix(byte_order_mark.size());
    return text::trim(line);
}

std::string ics_unescape(std::string_view value) {
    constexpr std::string_view escapable = "\\,;n";
    std::string plain;
    plain.reserve(value.size());
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '\\' && at + 1 < value.size() && escapable.contains(value[at + 1])) {
            ++at;
            plain += value[at] == 'n' ? '\n' : value[at];
        } else {
            plain += value[at];
        }
    }
    return plain;
}

void read_property(std::string_view line, IcsReaderEvent& event) {
    const auto halves = text::split_once(line, ":");
    if (!halves) return;
    const std::string_view name = halves->before;
    const std::string_view value = text::trim(halves->after);

    if (name == "UID") {
        event.uid = value;
    } else if (name == "SUMMARY") {
        event.summary = ics_unescape(value);
    } else if (name == "DESCRIPTION") {
        event.description = ics_unescape(value);
    } else if (name == "LOCATION") {
        event.location = ics_unescape(value);
    } else if (name == "URL" || name == "URL;VALUE=URI") {
        event.url = value;
    } else if (name.starts_with("DTSTART")) {
        event.dtstart = value;
    } else if (name.starts_with("DTEND")) {
        event.dtend = value;
    }
}

/// Hands every event that is closed to `take`, whatever properties it has.
void read_events(std::string_view calendar, const auto& take) {
    std::optional<IcsReaderEvent> event;
    // An alarm has a summary and a description of its own, which are not the event's.
    std::size_t inner_components = 0;
    while (!calendar.empty()) {
        const std::string unfolded = pop_unfolded_line(calendar);
        const std::string_view line = text::trim_end(unfolded);
        if (line == event_begin) {
            event = IcsReaderEvent{};
            inner_components = 0;
        } else if (!event) {
            continue;
        } else if (line == event_end) {
            take(std::move(*event));
            event.reset();
        } else if (line.starts_with("BEGIN:")) {
            ++inner_components;
        } else if (inner_components == 0) {
            read_property(line, *event);
        } else if (line.starts_with("END:")) {
            --inner_components;
        }
    }
}

}  // namespace

bool looks_like_ics(std::string_view calendar) {
    constexpr int lines_tried = 5;
    for (int line = 0; line < lines_tried; ++line) {
        if (without_padding(pop_line(calendar)) == "BEGIN:VCALENDAR") return true;
    }
    return false;
}

std::size_t count_ics_events(std::string_view calendar) {
    std::size_t count = 0;
    while (!calendar.empty()) {
        if (without_padding(pop_line(calendar)) == event_begin) ++count;
    }
    return count;
}

std::vector<IcsReaderEvent> parse_ics_events(std::string_view calendar) {
    std::vector<IcsReaderEvent> events;
    read_events(calendar, [&](IcsReaderEvent event) {
        if (!event.summary.empty() && !event.dtstart.empty()) events.push_back(std::move(event));
    });
    return events;
}

FeedEvents parse_feed_events(std::string_view calendar) {
    FeedEvents feed;
    read_events(calendar, [&](IcsReaderEvent event) {
        const auto number = text::strip_prefix(event.uid, "VELD-");
        if (!number) return;
        if (event.location == "-") event.location.clear();
        feed[std::string(*number)] = {.uid = event.uid,
                                      .event_id = std::string(*number),
                                      .summary = std::move(event.summary),
                                      .dtstart = std::move(event.dtstart),
                                      .dtend = std::move(event.dtend),
                                      .location = std::move(event.location)};
    });
    return feed;
}

std::optional<AssoEvent> asso_event_from_ics(const Asso& asso, IcsReaderEvent event) {
    constexpr std::size_t all_day_value_bytes = 8;
    // The timetable shows Paris times, and calendars write many of theirs in UTC.
    event.dtstart = utc_to_paris(event.dtstart);
    event.dtend = utc_to_paris(event.dtend);
    const auto day = ics_date_of(event.dtstart);
    if (day ? day->empty() : event.dtstart.size() != all_day_value_bytes) return std::nullopt;
    return AssoEvent{.asso_slug = asso.slug,
                     .asso_name = asso.name,
                     .asso_color = asso.color,
                     .uid = std::move(event.uid),
                     .title = std::move(event.summary),
                     .description = std::move(event.description),
                     .location = std::move(event.location),
                     .url = std::move(event.url),
                     .date = std::string(day.value_or(event.dtstart)),
                     .start = ics_time_of(event.dtstart).value_or(""),
                     .end = ics_time_of(event.dtend).value_or("")};
}

}  // namespace kova::ical
