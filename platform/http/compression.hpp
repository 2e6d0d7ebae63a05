#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

namespace kova::http {

/// From the least to the most preferred.
enum class Coding : std::uint8_t { deflate, gzip, brotli, zstd };

/// The coding that an Accept-Encoding header rates highest; empty when it takes none, or would rather have none.
[[nodiscard]] std::optional<Coding> choose_coding(std::string_view accept_encoding);

/// Compresses the body as `request` allows. Streams, ranges, tiny bodies and pictures other than SVG stay as they are.
void compress(const Request& request, Response& response);

}  // namespace kova::http
