#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

/// The sigma-lognormal view of handwriting: a stroke's velocity is a sum of pulses, each moving the pen a distance
/// along an arc whose speed is a lognormal function of time. Pure numerical code; any thread may call, and the
/// extraction is costly enough to belong in a blocking task.
namespace kova::signature {

struct Vec2 {
    double x = 0;
    double y = 0;

    bool operator==(const Vec2&) const = default;
};

/// One velocity pulse. Times are in seconds.
struct LognormalComponent {
    /// The distance the pulse moves the pen, in surface units: the D of the literature.
    double d = 0;
    /// Onset.
    double t0 = 0;
    /// Log-time delay and log-response time.
    double mu = 0;
    double sigma = 0;
    /// The direction at the start and at the end, in radians.
    double theta_s = 0;
    double theta_e = 0;

    bool operator==(const LognormalComponent&) const = default;
};

inline constexpr std::size_t max_components = 24;
inline constexpr double min_sigma = 0.05;
inline constexpr double max_sigma = 0.9;
/// √(2 ln 2): how many sigmas of log time lie between a pulse's peak and either of its half heights.
inline constexpr double half_height_sigmas = 1.1774100225154747;

/// Zero for a pulse that is not usable (a value not finite, or `sigma` not above 0) and before its onset.
[[nodiscard]] Vec2 component_velocity(const LognormalComponent& component, double t);
/// How far the pulse has gone at `t`, from 0 to 1.
[[nodiscard]] double lognormal_cdf(const LognormalComponent& component, double t);
/// Brings an angle's difference into (-π, π]; one that is not finite becomes 0.
[[nodiscard]] double wrap_angle(double difference);

/// One stroke sampled every `dt` seconds, sample k at `t_start` + k · `dt`.
struct SampledStroke {
    std::span<const Vec2> velocities;
    std::span<const double> speeds;
    double t_start = 0;
    double dt = 0;
};

struct Extraction {
    /// In the order they were found.
    std::vector<LognormalComponent> components;
    /// False only when the extraction stopped because it had found `max_components`.
    bool converged = true;
};

/// Fits pulses one by one to the largest speed left unexplained, then refines them all together.
[[nodiscard]] Extraction extract_components(const SampledStroke& stroke);

/// A first guess of the pulse under the residual speed peak at `peak`, with `d` 1 and both angles 0.
[[nodiscard]] std::optional<LognormalComponent> estimate_component(std::span<const double> residual_speeds,
                                                                   double t_start, double dt, std::size_t peak);

/// The least-squares amplitude of `component`'s speed profile against the residual speeds; 0 when there is none.
[[nodiscard]] double fit_amplitude(const LognormalComponent& component, std::span<const double> residual_speeds,
                                   double t_start, double dt);

/// Ten sweeps of coordinate descent over every pulse's six values, against the stroke's velocities.
void refine_components(std::vector<LognormalComponent>& components, std::span<const Vec2> velocities, double t_start,
                       double dt);

/// The same refinement, written as plainly as it is described: every pulse evaluated at every sample for every trial.
/// It is kept as the measure of `refine_components`, which must give the same pulses to rounding.
void refine_components_directly(std::vector<LognormalComponent>& components, std::span<const Vec2> velocities,
                                double t_start, double dt);

}  // namespace kova::signature
