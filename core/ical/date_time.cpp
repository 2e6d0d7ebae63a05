#include "core/ical/date_time.hpp"

#include "platform/text.hpp"

namespace kova::ical {

std::optional<std::string> ics_time_of(std::string_view value) {
    const auto halves = text::split_once(value, "T");
    if (!halves) return std::nullopt;
    const std::string_view time = halves->after.substr(0, 6);
    if (time.size() < 4 || !text::is_ascii(time)) return std::nullopt;

    const bool has_seconds = time.size() == 6;
    return std::string{
        time[0], time[1], ':', time[2], time[3], ':', has_seconds ? time[4] : '0', has_seconds ? time[5] : '0'};
}

}  // namespace kova::ical
