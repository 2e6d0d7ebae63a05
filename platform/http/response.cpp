/*
 * Builds answers and lets a handler chain headers onto a temporary one, which is moved along
 * rather than copied.
 */
#include "platform/http/response.hpp"

namespace kova::http {

Response::Response(Status status, std::string_view content_type, std::string body)
    : status(status), body(std::move(body)) {
    headers.add("content-type", std::string(content_type));
}

Response Response::with_header(std::string name, std::string value) && {
    headers.set(std::move(name), std::move(value));
    return std::move(*this);
}

Response Response::with_cookie(std::string set_cookie) && {
    // Added, not set, so that each cookie keeps a header of its own.
    headers.add("set-cookie", std::move(set_cookie));
    return std::move(*this);
}

}  // namespace kova::http
