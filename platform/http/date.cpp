/*
 * Writes and reads the dates of HTTP headers, leaving the reading to libcurl.
 */
#include "platform/http/date.hpp"

#include <ctime>

#include <curl/curl.h>

namespace kova::http {

std::string format_date(std::chrono::sys_seconds time) {
    return format_time(LocalTime(time.time_since_epoch()), "%a, %d %b %Y %H:%M:%S GMT");
}

std::optional<std::chrono::sys_seconds> parse_date(std::string_view text) {
    // The copy supplies the closing zero, which a string_view need not have.
    const std::time_t moment = curl_getdate(std::string(text).c_str(), nullptr);
    if (moment == -1) return std::nullopt;
    return std::chrono::sys_seconds(moment * 1s);
}

}  // namespace kova::http
