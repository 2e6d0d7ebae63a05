#pragma once

#include <cstdint>
#include <expected>

#include "core/signature/capture.hpp"
#include "core/signature/gesture_model.hpp"

/// A fresh performance of a modelled signature, and its pulses turned back into points. Pure; any thread may call.
namespace kova::signature {

/// How far each pulse may be jittered either way.
struct VariationAmplitudes {
    /// Of the amplitude, relative.
    double d_scale = 0.2;
    /// Of the onset, as a share of the pulse's width.
    double t0_shift = 0.15;
    double mu_shift = 0.06;
    /// Of sigma, relative.
    double sigma_scale = 0.12;
    /// Of the start direction and of the turn, in radians.
    double angle_shift = 0.06;
};

/// Refused, with the model's speed fit, unless every stroke converged and the fit reaches 12 dB.
[[nodiscard]] std::expected<GestureModel, ModelError> vary_gesture(const GestureModel& model, std::uint64_t seed,
                                                                   const VariationAmplitudes& amplitudes);
[[nodiscard]] std::expected<GestureModel, ModelError> vary_gesture_default(const GestureModel& model,
                                                                           std::uint64_t seed);

/// The modelled strokes as points every 5 ms, or fewer, so as to stay within the capture's point limit.
[[nodiscard]] SignatureCapture decimate_gesture(const GestureModel& model);

/// The reference SplitMix64 generator.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next();
    /// Uniform in [0, 1).
    double uniform();

private:
    std::uint64_t state_;
};

}  // namespace kova::signature
