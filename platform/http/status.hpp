/*
 * Gives HTTP status codes names whose values are the codes themselves, so that a cast to the
 * underlying 16-bit type yields the number, with no table to keep in step.
 */
#pragma once

#include <cstdint>

namespace kova::http {

// Scoped, so a bare number needs an explicit cast to become one.
enum class Status : std::uint16_t {
    ok = 200,
    created = 201,
    accepted = 202,
    no_content = 204,
    partial_content = 206,

    found = 302,
    see_other = 303,
    not_modified = 304,
    temporary_redirect = 307,

    bad_request = 400,
    unauthorized = 401,
    forbidden = 403,
    not_found = 404,
    method_not_allowed = 405,
    request_timeout = 408,
    conflict = 409,
    gone = 410,
    precondition_failed = 412,
    payload_too_large = 413,
    unsupported_media_type = 415,
    range_not_satisfiable = 416,
    unprocessable_entity = 422,
    too_many_requests = 429,
    header_fields_too_large = 431,

    internal_server_error = 500,
    not_implemented = 501,
    bad_gateway = 502,
    service_unavailable = 503,
    gateway_timeout = 504,
};

}  // namespace kova::http
