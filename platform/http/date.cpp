#include "platform/http/date.hpp"

#include <cstdint>

#include "platform/text.hpp"

namespace kova::http {

std::string format_date(std::chrono::sys_seconds time) {
    return format_time(LocalTime(time.time_since_epoch()), "%a, %d %b %Y %H:%M:%S GMT");
}

std::optional<std::chrono::sys_seconds> parse_date(std::string_view text) {
    constexpr std::string_view shape = "Mon, 01 Sep 2025 08:30:00 GMT";
    constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (text.size() != shape.size()) return std::nullopt;

    const auto number = [text](std::size_t at, std::size_t digits) {
        return text::parse<std::uint16_t>(text.substr(at, digits)).value_or(0);
    };
    const auto month = months.find(text.substr(8, 3));
    if (month == std::string_view::npos) return std::nullopt;
    const auto date = make_date(number(12, 4), static_cast<unsigned>(month / 3) + 1, number(5, 2));
    if (!date) return std::nullopt;

    const std::chrono::sys_seconds time(date->time_since_epoch() + number(17, 2) * 1h + number(20, 2) * 1min +
                                        number(23, 2) * 1s);
    // Writing it back checks every character that was not looked at.
    return format_date(time) == text ? std::optional(time) : std::nullopt;
}

}  // namespace kova::http
