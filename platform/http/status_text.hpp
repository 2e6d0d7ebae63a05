#pragma once

#include <string>

namespace kova::http {

/// A status with its reason phrase, for messages: "404 Not Found", or "530 <unknown status code>".
[[nodiscard]] std::string status_text(int status);

}  // namespace kova::http
