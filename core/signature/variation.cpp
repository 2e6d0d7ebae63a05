#include "core/signature/variation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kova::signature {
namespace {

constexpr double min_fit_db = 12;

/// The time between a pulse's two half-height points; 0 when there is no such time.
double pulse_width(const LognormalComponent& c) {
    const double width = std::exp(c.mu - (c.sigma * c.sigma)) *
                         (std::exp(half_height_sigmas * c.sigma) - std::exp(-half_height_sigmas * c.sigma));
    return std::isfinite(width) && width > 0 ? width : 0;
}

bool can_vary(const GestureModel& model) {
    const bool any_pulse = std::ranges::any_of(model.strokes, [](const auto& s) { return !s.components.empty(); });
    const bool all_converged = std::ranges::all_of(model.strokes, [](const auto& s) { return s.converged; });
    return any_pulse && all_converged && model.fit.speed >= min_fit_db && model.fit.velocity >= min_fit_db;
}

LognormalComponent jittered(const LognormalComponent& c, SplitMix64& random, const VariationAmplitudes& amplitudes) {
    const auto jitter = [&] { return (2 * random.uniform()) - 1; };
    const double r1 = jitter();
    const double r2 = jitter();
    const double r3 = jitter();
    const double r4 = jitter();
    const double r5 = jitter();
    const double r6 = jitter();
    const double turn =
        std::clamp((c.theta_e - c.theta_s) + (amplitudes.angle_shift * r2), -std::numbers::pi, std::numbers::pi);
    LognormalComponent varied{
        .d = c.d * (1 + (amplitudes.d_scale * r3)),
        .t0 = c.t0 + (amplitudes.t0_shift * r4 * pulse_width(c)),
        .mu = c.mu + (amplitudes.mu_shift * r5),
        .sigma = std::clamp(c.sigma * (1 + (amplitudes.sigma_scale * r6)), min_sigma, max_sigma),
        .theta_s = c.theta_s + (amplitudes.angle_shift * r1),
    };
    varied.theta_e = varied.theta_s + turn;
    return varied;
}

/// How many of a stroke's samples are kept when every `step`-th is, its last one always.
std::size_t kept_samples(const StrokeModel& stroke, std::size_t step) {
    if (stroke.components.empty()) return stroke.kinematics.points.size();
    const auto count = stroke.kinematics.positions.size();
    if (count == 0) return 0;
    return ((count + step - 1) / step) + ((count - 1) % step != 0 ? 1 : 0);
}

std::size_t decimation_step(const GestureModel& model) {
    std::size_t longest = 0;
    for (const auto& stroke : model.strokes) longest = std::max(longest, stroke.kinematics.positions.size());
    if (longest < 2) return 1;
    for (std::size_t step = 1; step < longest; ++step) {
        std::size_t total = 0;
        for (const auto& stroke : model.strokes) total += kept_samples(stroke, step);
        if (total <= max_capture_points) return step;
    }
    return longest;
}

SignatureStroke decimated(const StrokeModel& stroke, std::size_t step) {
    if (stroke.components.empty()) return {.points = stroke.kinematics.points};
    const auto& k = stroke.kinematics;
    const auto positions = reconstruct_positions(k, stroke.components);
    SignatureStroke result;
    result.points.reserve(kept_samples(stroke, step));
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i % step != 0 && i + 1 != positions.size()) continue;
        result.points.push_back({.x = positions[i].x,
                                 .y = positions[i].y,
                                 .t = (k.t_start + (static_cast<double>(i) * k.dt)) * 1000,
                                 .p = 0.5});
    }
    return result;
}

}  // namespace

std::uint64_t SplitMix64::next() {
    state_ += 0x9e3779b97f4a7c15;
    auto z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

double SplitMix64::uniform() {
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

std::expected<GestureModel, ModelError> vary_gesture(const GestureModel& model, std::uint64_t seed,
                                                     const VariationAmplitudes& amplitudes) {
    if (!can_vary(model)) return std::unexpected(ModelError{model.fit.speed});
    SplitMix64 random(seed);
    GestureModel variant{.pointer_type = model.pointer_type,
                         .surface_width = model.surface_width,
                         .surface_height = model.surface_height,
                         .has_pressure = model.has_pressure};
    variant.strokes.reserve(model.strokes.size());
    for (const auto& stroke : model.strokes) {
        StrokeModel varied{.kinematics = stroke.kinematics, .converged = stroke.converged};
        varied.components.reserve(stroke.components.size());
        for (const auto& component : stroke.components) {
            varied.components.push_back(jittered(component, random, amplitudes));
        }
        measure_fit(varied);
        variant.strokes.push_back(std::move(varied));
    }
    variant.fit = model_fit(variant.strokes);
    return variant;
}

std::expected<GestureModel, ModelError> vary_gesture_default(const GestureModel& model, std::uint64_t seed) {
    return vary_gesture(model, seed, {});
}

SignatureCapture decimate_gesture(const GestureModel& model) {
    const auto step = decimation_step(model);
    SignatureCapture capture{.version = capture_version,
                             .surface_width = model.surface_width,
                             .surface_height = model.surface_height,
                             .pointer_type = model.pointer_type,
                             .has_pressure = false};
    capture.strokes.reserve(model.strokes.size());
    for (const auto& stroke : model.strokes) capture.strokes.push_back(decimated(stroke, step));
    return capture;
}

}  // namespace kova::signature
