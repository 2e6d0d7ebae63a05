#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova {

/// Escapes every byte but letters, digits and "-._~", which makes it safe as a path segment or a query value.
[[nodiscard]] std::string percent_encode(std::string_view bytes);
/// A "%" that two hexadecimal digits do not follow stays as it is. The result need not be UTF-8.
[[nodiscard]] std::string percent_decode(std::string_view text);

/// The fields of a form or a query string, in their order.
using FormFields = std::vector<std::pair<std::string, std::string>>;

/// As a browser writes application/x-www-form-urlencoded.
[[nodiscard]] std::string encode_form(const FormFields& fields);
/// As a browser reads it; names and values come out as valid UTF-8.
[[nodiscard]] FormFields decode_form(std::string_view text);

}  // namespace kova
