/*
 * Turns a captured gesture into a model of pen movement. A stroke's points are resampled at a
 * fixed period, smoothed and differentiated, and the resulting velocities go to the pulse
 * extraction, whose pulses are then measured against the movement they should explain. The fit
 * sums serve twice: once for a stroke's own ratios, and once pooled over the strokes for the
 * gesture. The steps depend on their order, since the velocities come from the smoothed positions
 * and the speeds from those velocities. Point times are in milliseconds, whereas the kinematics
 * and the pulses use seconds.
 */
#include "core/signature/gesture_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/signature/saturate.hpp"

namespace kova::signature {
namespace {

// Beyond this much ink a gesture is no signature, and its model would cost too much.
constexpr double max_pen_down_ms = 8000;
// At the period of 5 ms, six samples need a stroke of about 25 ms; a shorter one keeps its
// kinematics but gets no pulses.
constexpr std::size_t min_modelled_samples = 6;
// In surface units per second. The stroke's peak speed has to exceed this, so a resting pen gets
// no pulses.
constexpr double min_modelled_speed = 1.0;
// About 11 ms of smoothing, whatever the period.
constexpr double smoothing_seconds = 0.011041666666666667;
constexpr double max_decibels = 120;

Vec2 lerp(Vec2 a, Vec2 b, double fraction) {
    return {a.x + (fraction * (b.x - a.x)), a.y + (fraction * (b.y - a.y))};
}

/// The stroke's position every `dt`, by straight lines between its points.
std::vector<Vec2> resampled(std::span<const SignaturePoint> points, double t_start, double dt, std::size_t count) {
    std::vector<Vec2> samples;
    samples.reserve(count);
    // Stands for a stroke of one point, and for sample times beyond the last point. Reading it
    // needs at least one point, which stroke_kinematics checks first.
    const Vec2 last{points.back().x, points.back().y};
    std::size_t j = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (points.size() == 1) {
            samples.push_back(last);
            continue;
        }
        // Computed from k rather than accumulated, so that rounding does not build up along the
        // stroke.
        const double time_ms = ((static_cast<double>(k) * dt) + t_start) * 1000;
        // Times only grow, so the first pair that reaches this one is never before the last pair found.
        while (j + 1 < points.size() && !(time_ms <= points[j + 1].t)) ++j;
        // Rounding can carry the final sample time just past the last point, where there is no
        // pair to interpolate between.
        if (j + 1 == points.size()) {
            samples.push_back(last);
            continue;
        }
        const auto& a = points[j];
        const auto& b = points[j + 1];
        const double span = b.t - a.t;
        // With points at 0 and 8 ms, the sample at 5 ms lies 0.625 of the way along. Two points at
        // the same time have no span, and the later one is taken instead of dividing by zero.
        const double fraction = span > 0 ? std::clamp((time_ms - a.t) / span, 0.0, 1.0) : 1.0;
        samples.push_back(lerp({a.x, a.y}, {b.x, b.y}, fraction));
    }
    return samples;
}

// The weights of a Gaussian cut at three sigmas, odd in number so that the middle one falls on the
// sample itself. With dt = 0.005 sigma is about 2.21 samples, three of them make 6.6, the half
// width becomes 7 and there are 15 weights.
std::vector<double> gaussian_kernel(double dt) {
    const double sigma = std::max(0.5, smoothing_seconds / dt);
    const auto half_width = std::max<std::size_t>(1, saturating_cast<std::size_t>(std::ceil(3 * sigma)));
    std::vector<double> weights(2 * half_width + 1);
    double sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const double offset = (static_cast<double>(i) - static_cast<double>(half_width)) / sigma;
        weights[i] = std::exp(-0.5 * offset * offset);
        sum += weights[i];
    }
    // A sum of zero or NaN cannot normalise anything. A single weight has a half width of 0, so
    // smoothed then leaves the samples where they are.
    if (!(sum > 0)) return {1.0};
    for (auto& weight : weights) weight /= sum;
    return weights;
}

/// A weighted mean of each sample's neighbours, renormalised where the stroke ends.
std::vector<Vec2> smoothed(const std::vector<Vec2>& samples, double dt) {
    const auto weights = gaussian_kernel(dt);
    const auto half_width = weights.size() / 2;
    std::vector<Vec2> result(samples.size());
    for (std::size_t k = 0; k < samples.size(); ++k) {
        Vec2 sum;
        double used = 0;
        // The indexes are unsigned, so subtracting near the start would wrap around instead of
        // going negative.
        const auto first = k >= half_width ? k - half_width : 0;
        const auto end = std::min(samples.size(), k + half_width + 1);
        for (auto j = first; j < end; ++j) {
            // Adding before subtracting keeps the unsigned index from wrapping. At j = k this is
            // the middle weight.
            const double weight = weights[j + half_width - k];
            sum.x += weight * samples[j].x;
            sum.y += weight * samples[j].y;
            used += weight;
        }
        // At k = 0 with a half width of 7, only 8 of the 15 weights meet a sample. Without
        // dividing by their sum, the stroke's ends would be pulled towards the origin.
        result[k] = used > 0 ? Vec2{sum.x / used, sum.y / used} : samples[k];
    }
    return result;
}

// Central differences inside the stroke, one-sided ones at its two ends, so there are as many
// velocities as positions. One sample, or an unusable dt, gives zero velocities.
std::vector<Vec2> differentiated(const std::vector<Vec2>& positions, double dt) {
    const auto count = positions.size();
    std::vector<Vec2> velocities(count);
    if (count < 2 || !std::isfinite(dt) || dt <= 0) return velocities;
    const auto difference = [&](std::size_t from, std::size_t to, double span) {
        return Vec2{(positions[to].x - positions[from].x) / span, (positions[to].y - positions[from].y) / span};
    };
    velocities.front() = difference(0, 1, dt);
    for (std::size_t k = 1; k + 1 < count; ++k) velocities[k] = difference(k - 1, k + 1, 2 * dt);
    velocities.back() = difference(count - 2, count - 1, dt);
    return velocities;
}

// Pulses overlap in time and add up as vectors; without pulses the sum is zero.
Vec2 model_velocity(std::span<const LognormalComponent> components, double t) {
    Vec2 sum;
    for (const auto& component : components) {
        const auto v = component_velocity(component, t);
        sum.x += v.x;
        sum.y += v.y;
    }
    return sum;
}

double squared_distance(Vec2 a, Vec2 b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return (dx * dx) + (dy * dy);
}

StrokeModel model_stroke(StrokeKinematics kinematics) {
    StrokeModel stroke{.kinematics = std::move(kinematics)};
    // Refers to the kinematics inside the result, because the parameter has just been moved from.
    const auto& k = stroke.kinematics;
    double largest = 0;
    // fmax ignores a NaN speed, which would otherwise spoil the comparisons that follow.
    for (const double speed : k.speeds) largest = std::fmax(largest, speed);
    if (k.speeds.size() >= min_modelled_samples && largest > min_modelled_speed) {
        auto extraction =
            extract_components({.velocities = k.velocities, .speeds = k.speeds, .t_start = k.t_start, .dt = k.dt});
        stroke.components = std::move(extraction.components);
        stroke.converged = extraction.converged;
    }
    measure_fit(stroke);
    return stroke;
}

}  // namespace

std::optional<StrokeKinematics> stroke_kinematics(std::span<const SignaturePoint> points, double dt) {
    if (points.empty()) return std::nullopt;
    // From milliseconds to seconds, the unit of dt and of the pulses' times.
    const double t_start = points.front().t / 1000;
    const double span = (points.back().t / 1000) - t_start;
    if (!std::isfinite(span) || span < 0) return std::nullopt;
    // A stroke of 23 ms at 5 ms gives floor(4.6) + 1 = 5 samples, at 0, 5, 10, 15 and 20 ms. The 1
    // counts the sample at the start, so even a single point gets one.
    const auto count = saturating_cast<std::size_t>(std::floor(span / dt) + 1);

    StrokeKinematics kinematics{.points = {points.begin(), points.end()}, .t_start = t_start, .dt = dt};
    kinematics.positions = smoothed(resampled(points, t_start, dt, count), dt);
    kinematics.velocities = differentiated(kinematics.positions, dt);
    kinematics.speeds.reserve(count);
    for (const auto& v : kinematics.velocities) kinematics.speeds.push_back(std::hypot(v.x, v.y));
    return kinematics;
}

// Integrates the pulses' velocity by the trapezoid rule. Horizontal velocities of 100 and 120 at
// two samples 5 ms apart move x by 220 × 0.005 / 2 = 0.55 units.
std::vector<Vec2> reconstruct_positions(const StrokeKinematics& kinematics,
                                        std::span<const LognormalComponent> components) {
    if (components.empty() || kinematics.positions.empty()) return kinematics.positions;
    const auto count = kinematics.positions.size();
    std::vector<Vec2> positions(count);
    positions.front() = kinematics.positions.front();
    auto previous = model_velocity(components, kinematics.t_start);
    for (std::size_t k = 1; k < count; ++k) {
        const auto current = model_velocity(components, kinematics.t_start + (static_cast<double>(k) * kinematics.dt));
        positions[k] = {positions[k - 1].x + ((previous.x + current.x) * kinematics.dt / 2),
                        positions[k - 1].y + ((previous.y + current.y) * kinematics.dt / 2)};
        previous = current;
    }
    return positions;
}

FitSums stroke_fit_measures(const StrokeKinematics& kinematics, std::span<const LognormalComponent> components) {
    const auto& observed = kinematics.positions;
    const auto drawn = reconstruct_positions(kinematics, components);
    const auto count = std::min({observed.size(), kinematics.velocities.size(), drawn.size()});

    // The trajectory's energy is its spread around the mean position, so where the stroke lies on
    // the surface does not count as signal.
    Vec2 centre;
    for (const auto& p : observed) {
        centre.x += p.x;
        centre.y += p.y;
    }
    if (!observed.empty()) {
        centre = {centre.x / static_cast<double>(observed.size()), centre.y / static_cast<double>(observed.size())};
    }

    FitSums sums;
    for (std::size_t k = 0; k < count; ++k) {
        const auto v = kinematics.velocities[k];
        const auto m = model_velocity(components, kinematics.t_start + (static_cast<double>(k) * kinematics.dt));
        const double energy = (v.x * v.x) + (v.y * v.y);
        // Compares lengths only. For v = (3, 4) and m = (5, 0) this gap is 0, while the velocity
        // residual is 4 + 16 = 20.
        const double speed_gap = std::hypot(v.x, v.y) - std::hypot(m.x, m.y);
        sums.speed_energy += energy;
        sums.speed_residual += speed_gap * speed_gap;
        sums.velocity_energy += energy;
        sums.velocity_residual += squared_distance(v, m);
        sums.trajectory_energy += squared_distance(observed[k], centre);
        // The drawn positions are integrated, so an early velocity error also shows in later
        // samples.
        sums.trajectory_residual += squared_distance(observed[k], drawn[k]);
    }
    return sums;
}

double decibels(double signal, double residual) {
    // Tested before the residual, so that a stroke with neither signal nor residual gets 0. A
    // signal of 100 over a residual of 1 gives 20.
    if (!std::isfinite(signal) || signal <= 0) return 0;
    if (!std::isfinite(residual) || residual <= 0) return max_decibels;
    return std::clamp(10 * std::log10(signal / residual), -max_decibels, max_decibels);
}

void measure_fit(StrokeModel& stroke) {
    if (stroke.components.empty()) {
        // Without pulses there is no fit to measure. model_fit leaves such strokes out, so this
        // ceiling does not raise the gesture's ratios.
        stroke.snr_speed = stroke.snr_velocity = stroke.snr_trajectory = max_decibels;
        return;
    }
    const auto sums = stroke_fit_measures(stroke.kinematics, stroke.components);
    stroke.snr_speed = decibels(sums.speed_energy, sums.speed_residual);
    stroke.snr_velocity = decibels(sums.velocity_energy, sums.velocity_residual);
    stroke.snr_trajectory = decibels(sums.trajectory_energy, sums.trajectory_residual);
}

// Pools the energies before taking the logarithm, so strokes with more energy weigh more. Energies
// of 100 and 1 with residuals of 1 and 1 give 101 / 2, about 17 decibels, where the mean of the
// two strokes' ratios would be 10.
ModelFit model_fit(std::span<const StrokeModel> strokes) {
    FitSums total;
    for (const auto& stroke : strokes) {
        // Its pulses would draw nothing, and its whole movement would count as residual.
        if (stroke.components.empty()) continue;
        const auto sums = stroke_fit_measures(stroke.kinematics, stroke.components);
        total.speed_energy += sums.speed_energy;
        total.speed_residual += sums.speed_residual;
        total.velocity_energy += sums.velocity_energy;
        total.velocity_residual += sums.velocity_residual;
        total.trajectory_energy += sums.trajectory_energy;
        total.trajectory_residual += sums.trajectory_residual;
    }
    return {.speed = decibels(total.speed_energy, total.speed_residual),
            .velocity = decibels(total.velocity_energy, total.velocity_residual),
            .trajectory = decibels(total.trajectory_energy, total.trajectory_residual)};
}

std::expected<GestureModel, AnalysisError> model_gesture(const SignatureCapture& capture) {
    // The validation's reason keeps its number as the analysis error.
    if (const auto reason = validate_capture(capture)) {
        return std::unexpected(AnalysisError{static_cast<std::uint8_t>(*reason)});
    }
    if (summarize_capture(capture).pen_down_ms > max_pen_down_ms) {
        return std::unexpected(AnalysisError{AnalysisError::too_long_to_analyse});
    }
    GestureModel model{.pointer_type = capture.pointer_type,
                       .surface_width = capture.surface_width,
                       .surface_height = capture.surface_height,
                       .has_pressure = capture.has_pressure};
    for (const auto& stroke : capture.strokes) {
        // A stroke without kinematics is dropped, so positions in model.strokes need not match
        // those in capture.strokes.
        if (auto kinematics = stroke_kinematics(stroke.points, sample_period)) {
            model.strokes.push_back(model_stroke(std::move(*kinematics)));
        }
    }
    // Also true of an empty list. Once one stroke has pulses, those without stay in the model.
    if (std::ranges::all_of(model.strokes, [](const auto& stroke) { return stroke.components.empty(); })) {
        return std::unexpected(AnalysisError{AnalysisError::no_gesture});
    }
    model.fit = model_fit(model.strokes);
    return model;
}

}  // namespace kova::signature
