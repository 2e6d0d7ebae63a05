#pragma once

#include <expected>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/json.hpp"
#include "platform/percent_encoding.hpp"

namespace kova::json {

/// Reads a query string (without its "?") or a form body into a record of texts, or into a map of texts, by the rules
/// of a JSON object. The error's message is "missing field `name`" or "duplicate field `name`".
template <class T>
[[nodiscard]] std::expected<T, Error> read_form(std::string_view encoded) {
    // Any form may carry a password, so what is decoded wipes itself; read a secret into a `SecretText`.
    const SecretFormFields fields = decode_secret_form(encoded);
    std::vector<std::pair<std::string_view, std::string_view>> members;
    members.reserve(fields.size());
    for (const auto& [name, value] : fields) members.emplace_back(name.view(), value.view());
    return detail::read_whole<T>(Reader(members));
}

}  // namespace kova::json
