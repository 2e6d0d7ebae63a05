#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/signature/capture.hpp"
#include "core/signature/lognormal.hpp"
#include "records/signature.hpp"

/// A capture seen as pen movement: each stroke resampled every 5 ms, smoothed, differentiated, and its velocity
/// explained by lognormal pulses, with how closely they follow it. Pure, and costly: run it in a blocking task.
namespace kova::signature {

/// The model's sampling period, in seconds.
inline constexpr double sample_period = 0.005;

/// One stroke, resampled. Sample k is at `t_start` + k · `dt` seconds; the three lists have one entry a sample.
struct StrokeKinematics {
    /// Smoothed.
    std::vector<Vec2> positions;
    /// In surface units per second.
    std::vector<Vec2> velocities;
    std::vector<double> speeds;
    std::vector<SignaturePoint> points;
    double t_start = 0;
    double dt = sample_period;
};

struct StrokeModel {
    StrokeKinematics kinematics;
    /// In the order they were found.
    std::vector<LognormalComponent> components;
    /// In decibels, within [-120, 120].
    double snr_speed = 120;
    double snr_velocity = 120;
    double snr_trajectory = 120;
    /// The extraction stopped before its cap of pulses.
    bool converged = true;
};

/// In decibels.
struct ModelFit {
    double speed = 0;
    double velocity = 0;
    double trajectory = 0;
};

struct GestureModel {
    std::string pointer_type;
    std::vector<StrokeModel> strokes;
    double surface_width = 0;
    double surface_height = 0;
    ModelFit fit;
    bool has_pressure = false;
};

/// The energies of a stroke's observed movement and of what its pulses leave unexplained.
struct FitSums {
    double speed_energy = 0;
    double speed_residual = 0;
    double velocity_energy = 0;
    double velocity_residual = 0;
    double trajectory_energy = 0;
    double trajectory_residual = 0;
};

[[nodiscard]] std::expected<GestureModel, AnalysisError> model_gesture(const SignatureCapture& capture);

/// Empty for a stroke without points, or whose times run backwards.
[[nodiscard]] std::optional<StrokeKinematics> stroke_kinematics(std::span<const SignaturePoint> points, double dt);

[[nodiscard]] FitSums stroke_fit_measures(const StrokeKinematics& kinematics,
                                          std::span<const LognormalComponent> components);
[[nodiscard]] ModelFit model_fit(std::span<const StrokeModel> strokes);
/// Ten times the decimal logarithm of their ratio, within [-120, 120]: 0 without signal, 120 without residual.
[[nodiscard]] double decibels(double signal, double residual);

/// Gives `stroke` the three ratios of its fit to what it observed.
void measure_fit(StrokeModel& stroke);

/// The positions that the pulses draw from the stroke's first position, one a sample.
[[nodiscard]] std::vector<Vec2> reconstruct_positions(const StrokeKinematics& kinematics,
                                                      std::span<const LognormalComponent> components);

}  // namespace kova::signature
