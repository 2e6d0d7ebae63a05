#pragma once

#include <expected>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "auth/signed_in_user.hpp"
#include "platform/crypto.hpp"
#include "platform/http/request.hpp"
#include "platform/json/form.hpp"
#include "routes/answers.hpp"
#include "state/app_state.hpp"

namespace kova::routes {

using http::Request;

/// Thrown when the sessions cannot be read. The student may well be signed in, so the site answers "try again" rather
/// than anything that would send them to the sign-in page; a handler has nothing to do about it.
class SessionStoreUnreachable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Whom the session cookie names. Every call reads the session afresh. Throws `SessionStoreUnreachable`.
[[nodiscard]] std::optional<SignedInUser> session_from_request(const AppState& app, const Request& request);
/// The token that the user's pages send back with their writes, made on first use.
[[nodiscard]] std::string ensure_csrf_token(const AppState& app, const SignedInUser& user);
/// Who is asking, for rate limits: at most 64 characters. Forwarding headers count only from a trusted proxy, and of
/// `X-Forwarded-For` only the nearest entry that is not a trusted proxy, so that a client cannot choose its address.
[[nodiscard]] std::string client_ip(const AppState& app, const Request& request);
/// Whether the Authorization header is exactly "Bearer " and `token`, as sent, with no blank after it; compared in
/// constant time. Nothing matches an empty `token`.
[[nodiscard]] bool has_bearer_token(const Request& request, std::string_view token);
/// The phone's portal cookies from `X-Veld-Cookie`: empty unless present, non-empty and a header's printable text.
[[nodiscard]] std::optional<std::string_view> phone_cookie(const Request& request);

/// What was read from a request, or the answer that refuses it.
template <class T>
using Extracted = std::expected<T, Response>;

namespace detail {

[[nodiscard]] Extracted<std::string> form_body(Request& request);
[[nodiscard]] Extracted<std::string> json_body(Request& request);

[[nodiscard]] Response query_refusal(const json::Error& error);
[[nodiscard]] Response form_refusal(const json::Error& error);
[[nodiscard]] Response json_refusal(const json::Error& error);

}  // namespace detail

/// `T` is a record of texts, or a map of texts.
template <class T>
[[nodiscard]] Extracted<T> read_query(const Request& request) {
    auto value = json::read_form<T>(request.query);
    if (!value) return std::unexpected(detail::query_refusal(value.error()));
    return std::move(*value);
}

template <class T>
[[nodiscard]] Extracted<T> read_form(Request& request) {
    auto body = detail::form_body(request);
    if (!body) return std::unexpected(std::move(body.error()));
    auto value = json::read_form<T>(*body);
    // Forms are how passwords arrive.
    crypto::wipe(*body);
    if (!value) return std::unexpected(detail::form_refusal(value.error()));
    return std::move(*value);
}

template <class T>
[[nodiscard]] Extracted<T> read_json(Request& request) {
    auto body = detail::json_body(request);
    if (!body) return std::unexpected(std::move(body.error()));
    auto value = json::read<T>(*body);
    if (!value) return std::unexpected(detail::json_refusal(value.error()));
    return std::move(*value);
}

}  // namespace kova::routes
