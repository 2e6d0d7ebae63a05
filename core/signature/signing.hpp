#pragma once

#include <array>
#include <cstdint>
#include <expected>

#include "core/emargement/signature_image.hpp"
#include "core/signature/capture.hpp"
#include "core/signature/gesture_model.hpp"

/// From a modelled gesture to the picture that a sheet's slot receives. Pure and costly: run it in a blocking task.
namespace kova::signature {

/// A capture is kept only if the variants of these seeds can all be drawn.
inline constexpr std::array<std::uint64_t, 4> probe_seeds = {0x9E3779B97F4A7C15, 0x2545F4914F6CDD1D, 0xD1B54A32D192ED03,
                                                             0xC2B2AE3D27D4EB4F};

/// One fresh variant of the gesture, drawn as a PNG file. The same model and seed always give the same bytes.
[[nodiscard]] std::expected<emargement::SignatureImage, GestureError> render_variant(const GestureModel& model,
                                                                                     std::uint64_t seed);

/// Whether the capture can be modelled and varied, as signing will need.
[[nodiscard]] std::expected<void, GestureError> check_signable(const SignatureCapture& capture);

}  // namespace kova::signature
