#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/http/headers.hpp"
#include "platform/http/status.hpp"

namespace kova::http {

/// Sends one piece of a streamed body at once. Pieces are dropped when the client has gone.
using SendPiece = std::function<void(std::string_view piece)>;

/// What a handler answers. The server adds the date and the length, and leaves the body out for HEAD.
struct Response {
    /// Implicit, so that a handler can return a bare status.
    Response(Status status = Status::ok) : status(status) {}
    Response(Status status, std::string_view content_type, std::string body);

    /// The same answer with `value` in place of any other under `name`.
    [[nodiscard]] Response with_header(std::string name, std::string value) &&;
    /// The same answer with one more Set-Cookie header.
    [[nodiscard]] Response with_cookie(std::string set_cookie) &&;

    Status status;
    Headers headers;
    std::string body;
    /// When set, it makes the body: it runs on the connection's thread once the head is sent, to its end even if the
    /// client goes away, and may block between its pieces.
    std::function<void(const SendPiece&)> stream;
};

}  // namespace kova::http
