#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kova {

/// How much ink covers each pixel, from 0 to 255, row by row from the top.
struct RasterImage {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// A PNG file of dark grey ink whose opacity is `image`. Empty when the image has no pixel, or not `width` × `height`
/// of them. Any thread may call.
[[nodiscard]] std::optional<std::string> encode_png(const RasterImage& image);

}  // namespace kova
