#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/headers.hpp"
#include "platform/http/status.hpp"
#include "platform/percent_encoding.hpp"

namespace kova::http {

constexpr std::size_t default_body_limit = std::size_t{2} << 20;

/// A body, or the status that refuses it: 413 above the limit, 408 when it stalls, 400 when it is broken or cut short.
using Body = std::expected<std::string, Status>;

/// A request whose head has arrived. It belongs to its connection's thread, until the handler returns.
struct Request {
    std::string method = "GET";
    /// As it was sent: valid UTF-8, neither decoded nor tidied.
    std::string path = "/";
    /// Still encoded, without its "?".
    std::string query;
    /// Lower case; empty unless the request line held a whole address.
    std::string scheme;
    Headers headers;
    /// The IP address of the other end of the connection; empty when it is not known.
    std::string peer;
    /// What the inline scripts of the answer must carry under its content security policy.
    std::string nonce;

    /// These two come from the route.
    FormFields parameters;
    std::size_t body_limit = default_body_limit;
    std::function<Body(std::size_t limit)> body_source;

    /// The decoded segment that stood for "{name}" in the route. Throws when the route has no such parameter.
    [[nodiscard]] const std::string& parameter(std::string_view name) const;
    /// The content type in lower case, without its parameters; empty when there is none.
    [[nodiscard]] std::string media_type() const;
    /// Waits for the whole body and hands it over. A second call gives an empty one.
    [[nodiscard]] Body read_body();
};

/// The value of the first cookie called `name` in the text of one Cookie header.
[[nodiscard]] std::optional<std::string_view> find_cookie(std::string_view header, std::string_view name);

}  // namespace kova::http
