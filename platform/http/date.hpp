#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/time.hpp"

namespace kova::http {

/// "Mon, 01 Sep 2025 08:30:00 GMT".
[[nodiscard]] std::string format_date(std::chrono::sys_seconds time);
/// Reads that form, and the older ones that cookies still come with.
[[nodiscard]] std::optional<std::chrono::sys_seconds> parse_date(std::string_view text);

}  // namespace kova::http
