#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/http/headers.hpp"

// The rules by which `csrf_middleware` tells KOVA's own pages from other sites.
namespace kova::server {

/// The text that refuses a sign-in, sign-out or pairing request which another site started.
[[nodiscard]] std::optional<std::string_view> same_origin_check(std::string_view path, const http::Headers& headers);
/// Schemes are not compared: behind a proxy the server does not know its own.
[[nodiscard]] bool origin_is_foreign(std::optional<std::string_view> origin, std::optional<std::string_view> host);

/// False for methods that change nothing, and for the paths whose callers are not pages with a session.
[[nodiscard]] bool needs_csrf_token(std::string_view method, std::string_view path);

enum class CsrfVerdict : std::uint8_t { exempt, matched, refused };

/// A request without a session is exempt, since it acts for nobody.
[[nodiscard]] CsrfVerdict csrf_decision(std::string_view method, std::string_view path,
                                        std::optional<std::string_view> session_token,
                                        std::optional<std::string_view> presented_token);

}  // namespace kova::server
