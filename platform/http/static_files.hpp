#pragma once

#include <filesystem>
#include <string_view>

#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

namespace kova::http {

/// Answers GET and HEAD with the file that `path`, still percent-encoded, names under `folder`, or with a folder's
/// index.html. Honours conditional requests and single ranges. A path that could lead out of `folder` is not found.
[[nodiscard]] Response serve_file(const std::filesystem::path& folder, std::string_view path, const Request& request);

}  // namespace kova::http
