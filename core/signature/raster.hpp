#pragma once

#include <cstdint>
#include <optional>

#include "platform/png.hpp"
#include "records/signature.hpp"

/// Ink masks of a capture, for the signed sheet. Pure; any thread may call.
namespace kova::signature {

struct RasterStyle {
    /// Shares of the gesture's larger extent, each within [0, 1].
    double stroke_width = 1.0 / 72;
    double margin = 0.06;
    /// How much fast segments lighten and thin.
    double speed_shading = 0.26;
    double grain = 0.1;
    double width_jitter = 0.16;
    std::uint64_t seed = 0;
    /// Pixels along the longer side, at most 2,000.
    std::uint32_t size = 600;
    /// The side of a cell of grain, in pixels.
    std::uint32_t grain_cell = 7;
};

/// Each segment visits only the band of pixels around it. Empty without any point, or for a style that frames nothing.
[[nodiscard]] std::optional<RasterImage> rasterize_gesture(const SignatureCapture& capture, const RasterStyle& style);

[[nodiscard]] bool is_all_zero(const RasterImage& image);

}  // namespace kova::signature
