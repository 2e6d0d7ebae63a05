#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Moodle hands its mobile app a web-service token inside an address, "moodlemobile://token=" and a base64 text. Each
/// of these functions gives that web-service token.
namespace kova::moodle {

/// From the base64 text alone.
[[nodiscard]] std::optional<std::string> decode_launch_token(std::string_view raw);
/// From a Location header or a page.
[[nodiscard]] std::optional<std::string> token_from_text(std::string_view text);
/// From a page in which `token_from_text` has found none, by a broader search.
[[nodiscard]] std::optional<std::string> token_from_page(std::string_view page);

}  // namespace kova::moodle
