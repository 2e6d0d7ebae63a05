#pragma once

#include <expected>
#include <string_view>

#include "platform/json/json.hpp"
#include "platform/percent_encoding.hpp"

namespace kova::json {

/// Reads a query string (without its "?") or a form body into a record of texts, or into a map of texts, by the rules
/// of a JSON object. The error's message is "missing field `name`" or "duplicate field `name`".
template <class T>
[[nodiscard]] std::expected<T, Error> read_form(std::string_view encoded) {
    return detail::read_whole<T>(Reader(decode_form(encoded)));
}

}  // namespace kova::json
