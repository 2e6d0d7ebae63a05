#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/secret_text.hpp"

namespace kova {

/// Escapes every byte but letters, digits and "-._~", which makes it safe as a path segment or a query value.
[[nodiscard]] std::string percent_encode(std::string_view bytes);
/// A "%" that two hexadecimal digits do not follow stays as it is. The result need not be UTF-8.
[[nodiscard]] std::string percent_decode(std::string_view text);

/// The fields of a form or a query string, in their order.
using FormFields = std::vector<std::pair<std::string, std::string>>;
/// The same, for a form that may carry a password: each name and value wipes itself when it goes.
using SecretFormFields = std::vector<std::pair<SecretText, SecretText>>;
/// Names and values that are kept elsewhere.
using FormFieldViews = std::span<const std::pair<std::string_view, std::string_view>>;

/// As a browser writes application/x-www-form-urlencoded.
[[nodiscard]] std::string encode_form(const FormFields& fields);
/// The same, written straight into one buffer of the right size, so that no other copy of a value is made.
[[nodiscard]] std::string encode_form(FormFieldViews fields);
/// As a browser reads it; names and values come out as valid UTF-8.
[[nodiscard]] FormFields decode_form(std::string_view text);
/// The same for a form that may carry a password. Decoding makes no copy of a value but the field itself.
[[nodiscard]] SecretFormFields decode_secret_form(std::string_view text);

}  // namespace kova
