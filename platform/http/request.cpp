/*
 * Answers a handler's questions about a request from its head and its route, and fetches the body
 * through `body_source` only when asked.
 */
#include "platform/http/request.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/text.hpp"

namespace kova::http {

const std::string& Request::parameter(std::string_view name) const {
    const auto found = std::ranges::find(parameters, name, &FormFields::value_type::first);
    if (found == parameters.end()) throw std::out_of_range("the route has no parameter " + std::string(name));
    return found->second;
}

std::string Request::media_type() const {
    return text::ascii_lower(text::trim(text::before(headers.get("content-type").value_or(""), ";")));
}

Body Request::read_body() {
    // Taken out before the call, so a second call finds no source even when the first one failed.
    const auto source = std::exchange(body_source, nullptr);
    return source ? source(body_limit) : Body();
}

std::optional<std::string_view> find_cookie(std::string_view header, std::string_view name) {
    for (const std::string_view piece : text::split(header, ";")) {
        const auto cookie = text::split_once(text::trim(piece, " \t"), "=");
        // Names match exactly, case included; a piece without an equals sign is passed over.
        if (cookie && cookie->before == name) return cookie->after;
    }
    return std::nullopt;
}

}  // namespace kova::http
