/*
 * Explains a stroke's velocity as a sum of pulses whose speed follows a lognormal curve and whose
 * direction turns as they progress. The extraction works greedily: it finds the peak of what is
 * still unexplained, reads a pulse's shape off the curve around it, fits its amplitude, gives it
 * directions and subtracts it, until little is left or a step fails. A coordinate descent then
 * adjusts the pulses in place against one another. It keeps sampled pulses and their sum up to
 * date, which must change together with the pulses, while a direct variant evaluates the same
 * descent from scratch.
 */
#include "core/signature/lognormal.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <tuple>
#include <utility>

#include "core/signature/saturate.hpp"

namespace kova::signature {
namespace {

constexpr double sqrt_two_pi = 2.5066282746310002;
constexpr double pi = std::numbers::pi;

// The extraction stops once the pulses explain all but this share of the energy, or when what is left of the speed
// is this small beside the stroke's own peak.
constexpr double residual_share = 0.02;
constexpr double residual_peak_share = 0.01;

// The step halves after each sweep, from 1 down to 1/512, so an amplitude step shrinks from 8% to
// about 0.016%.
constexpr int refinement_sweeps = 10;
// Sixty halvings narrow the bracket beyond the precision of a double, so the search needs no
// tolerance test.
constexpr int bisection_halvings = 60;
constexpr double min_ratio = 0.001;
constexpr double max_ratio = 0.9;

// Beyond ten sigmas of log time a pulse's speed is below 1e-18 of its peak, far under the rounding of the sums that
// it would join, so the refinement leaves those samples out.
constexpr double negligible_sigmas = 10;

// What evaluating a pulse needs: finite values and a sigma to divide by. The sign of the amplitude
// and the size of the turn are left to is_valid.
bool is_usable(const LognormalComponent& c) {
    return std::isfinite(c.d) && std::isfinite(c.t0) && std::isfinite(c.mu) && std::isfinite(c.sigma) &&
           std::isfinite(c.theta_s) && std::isfinite(c.theta_e) && c.sigma > 0;
}

/// What a refinement trial may become, and what the extraction accepts.
bool is_valid(const LognormalComponent& c) {
    return is_usable(c) && c.d > 0 && c.sigma >= min_sigma && c.sigma <= max_sigma &&
           std::abs(c.theta_e - c.theta_s) <= pi;
}

/// The Abramowitz and Stegun approximation 7.1.26, which is what the stored models were fitted with.
double approximate_erf(double z) {
    if (!std::isfinite(z)) return std::signbit(z) ? -1 : 1;
    // The polynomial serves values from zero up. The error function is odd, so a negative z takes
    // the mirrored result.
    const double a = std::abs(z);
    const double k = 1 / (1 + (0.3275911 * a));
    const double polynomial =
        k * (0.254829592 + (k * (-0.284496736 + (k * (1.421413741 + (k * (-1.453152027 + (k * 1.061405429))))))));
    const double value = 1 - (polynomial * std::exp(-a * a));
    return z < 0 ? -value : value;
}

// The lognormal density times `d`, so that the speed integrated over time gives `d`, the distance
// the pulse covers. `u` must be positive and `log_u` its logarithm. The peak lies at u = exp(mu -
// sigma²), a relation that the step sizes, the estimate and the orientation rely on.
double speed_after_onset(const LognormalComponent& c, double u, double log_u) {
    const double deviation = log_u - c.mu;
    return c.d / (c.sigma * sqrt_two_pi * u) * std::exp(-(deviation * deviation) / (2 * c.sigma * c.sigma));
}

// The share of the pulse's distance covered so far, from 0 to 1; it reaches one half at u =
// exp(mu).
double progress_after_onset(const LognormalComponent& c, double log_u) {
    return (1 + approximate_erf((log_u - c.mu) / (c.sigma * std::numbers::sqrt2))) / 2;
}

/// `u` is a finite time after the onset, and `c` is usable.
Vec2 velocity_after_onset(const LognormalComponent& c, double u) {
    const double log_u = std::log(u);
    const double speed = speed_after_onset(c, u, log_u);
    // Far from the peak the exponential underflows to zero, and very close to the onset the
    // quotient can stop being finite; neither has a direction worth computing.
    if (speed == 0 || !std::isfinite(speed)) return {};
    // The direction follows distance covered rather than time. From 0 to 1 radian, the pulse
    // points at about 0.5 when half its distance is done.
    const double direction = c.theta_s + ((c.theta_e - c.theta_s) * progress_after_onset(c, log_u));
    return {speed * std::cos(direction), speed * std::sin(direction)};
}

// Multiplies rather than accumulates, so that the same k gives the same time wherever it is asked
// for.
double sample_time(double t_start, double dt, std::size_t k) {
    return t_start + (static_cast<double>(k) * dt);
}

double squared(Vec2 v) {
    return (v.x * v.x) + (v.y * v.y);
}

Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}

/// A pulse at the samples where it is not negligible, from `first` on; zero elsewhere. Its speed and progress are kept
/// too, so that a trial that only turns the pulse costs no exponential.
struct PulseSamples {
    // The stroke's sample that values[0] belongs to. The window, `first` plus the number of
    // values, must not run past the stroke's samples, since it indexes the stroke's lists
    // directly.
    std::size_t first = 0;
    std::vector<Vec2> values;
    std::vector<double> speeds;
    std::vector<double> progress;

    // Resizing leaves old entries in place, so a caller has to overwrite the whole window. In
    // return, a buffer used again seldom allocates.
    void start_at(std::size_t index, std::size_t count) {
        first = index;
        values.resize(count);
        speeds.resize(count);
        progress.resize(count);
    }
};

/// The velocity of a usable pulse at every sample of `samples`, from its speed and progress.
void steer(const LognormalComponent& c, PulseSamples& samples) {
    // Used as it is, unwrapped: theta_e is kept relative to theta_s and may itself lie beyond pi.
    const double turn = c.theta_e - c.theta_s;
    for (std::size_t i = 0; i < samples.values.size(); ++i) {
        const double speed = samples.speeds[i];
        const double direction = c.theta_s + (turn * samples.progress[i]);
        samples.values[i] = speed == 0 ? Vec2{} : Vec2{speed * std::cos(direction), speed * std::sin(direction)};
    }
}

/// The speed and progress of a usable pulse `u` after its onset, sharing the one exponential that both need: that of
/// the speed is also that of the error function's approximation.
std::pair<double, double> speed_and_progress(const LognormalComponent& c, double u) {
    // The logarithm needs a positive time, and a pulse is at rest until its onset.
    if (!std::isfinite(u) || u <= 0) return {0, 0};
    const double deviation = std::log(u) - c.mu;
    const double gaussian = std::exp(-(deviation * deviation) / (2 * c.sigma * c.sigma));
    const double speed = c.d / (c.sigma * sqrt_two_pi * u) * gaussian;
    // The progress is dropped along with the speed, which is harmless because steer ignores it at
    // zero speed.
    if (speed == 0 || !std::isfinite(speed)) return {0, 0};
    // z² equals deviation² / (2 sigma²), so the exp(-z²) of the error function's approximation is
    // the `gaussian` computed above.
    const double z = deviation / (c.sigma * std::numbers::sqrt2);
    const double k = 1 / (1 + (0.3275911 * std::abs(z)));
    const double polynomial =
        k * (0.254829592 + (k * (-0.284496736 + (k * (1.421413741 + (k * (-1.453152027 + (k * 1.061405429))))))));
    const double erf = 1 - (polynomial * gaussian);
    return {speed, (1 + (z < 0 ? -erf : erf)) / 2};
}

void sample_pulse(const LognormalComponent& c, double t_start, double dt, std::size_t count, PulseSamples& samples) {
    if (!is_usable(c)) {
        // An empty window makes add_to and error_of treat the pulse as zero everywhere.
        samples.start_at(0, 0);
        return;
    }
    // In log time the window is symmetric around mu, so in time it stretches from exp(mu - reach)
    // to exp(mu + reach) after the onset, much further on the late side.
    const double reach = negligible_sigmas * c.sigma;
    const double earliest = (c.t0 + std::exp(c.mu - reach) - t_start) / dt;
    const double latest = (c.t0 + std::exp(c.mu + reach) - t_start) / dt;
    // One sample more before and two more after keep rounding from cutting the window short. With
    // t_start and t0 at 0, dt = 0.005, exp(mu) = 0.1 and sigma = 0.1, the bounds are 7.36 and
    // 54.37, so the window runs from sample 6 up to, but not including, 57.
    const auto first = saturating_cast<std::size_t>(std::floor(earliest) - 1, count);
    // A pulse that lies outside the stroke gets an empty window; without the maximum the unsigned
    // difference could wrap.
    const auto end = std::max(first, saturating_cast<std::size_t>(std::ceil(latest) + 2, count));
    samples.start_at(first, end - first);
    for (std::size_t i = 0; i < end - first; ++i) {
        std::tie(samples.speeds[i], samples.progress[i]) =
            speed_and_progress(c, sample_time(t_start, dt, first + i) - c.t0);
    }
    steer(c, samples);
}

// A sign of 1 puts the pulse into the sum and -1 takes it out again. Samples outside its window
// are not touched.
void add_to(std::vector<Vec2>& sum, const PulseSamples& samples, double sign) {
    for (std::size_t i = 0; i < samples.values.size(); ++i) {
        auto& total = sum[samples.first + i];
        total.x += sign * samples.values[i].x;
        total.y += sign * samples.values[i].y;
    }
}

enum class Parameter : std::uint8_t { amplitude, onset, delay, spread, rotation, turn };
// The order in which a visit tries the values. The descent accepts improvements as it goes, so
// another order can end in another result.
constexpr std::array parameters = {Parameter::amplitude, Parameter::onset,    Parameter::delay,
                                   Parameter::spread,    Parameter::rotation, Parameter::turn};

/// One step of the descent on one value; `direction` is 1 or -1, `scale` the sweep's step.
LognormalComponent stepped(LognormalComponent c, Parameter parameter, double direction, double scale) {
    const double step = direction * scale;
    switch (parameter) {
        // Proportional, so a positive amplitude stays positive whatever the size of the pulse.
        case Parameter::amplitude: c.d *= 1 + (0.08 * step); break;
        // A tenth of the time from onset to peak, so that short pulses move by small steps: a
        // pulse that peaks 100 ms after its onset moves by 10 ms at scale 1.
        case Parameter::onset: c.t0 += 0.1 * step * std::exp(c.mu - (c.sigma * c.sigma)); break;
        case Parameter::delay: c.mu += 0.08 * step; break;
        case Parameter::spread: c.sigma = std::clamp(c.sigma * (1 + (0.1 * step)), min_sigma, max_sigma); break;
        // Both angles move together, which turns the pulse as a whole and keeps its bend.
        case Parameter::rotation:
            c.theta_s += 0.08 * step;
            c.theta_e += 0.08 * step;
            break;
        // Wrapping keeps the bend within half a circle, as is_valid demands; a step past pi
        // continues from the other side.
        case Parameter::turn: c.theta_e = c.theta_s + wrap_angle(c.theta_e - c.theta_s + (0.08 * step)); break;
    }
    return c;
}

/// The refinement of one stroke, keeping the sum of all pulses so that a pulse's target costs no evaluation, and
/// each pulse's samples so that a change of amplitude or a rotation costs none either.
class Refinement {
public:
    // Holds views of the pulses and velocities, so both must outlive this object and the list of
    // pulses must not be resized meanwhile. The pulses are changed in place.
    Refinement(std::span<LognormalComponent> components, std::span<const Vec2> velocities, double t_start, double dt)
        : components_(components),
          velocities_(velocities),
          t_start_(t_start),
          dt_(dt),
          model_(velocities.size()),
          samples_(components.size()),
          target_(velocities.size()),
          before_(velocities.size() + 1),
          after_(velocities.size() + 1) {
        // Sets up what visit relies on: samples_[i] mirrors components_[i], and model_ is the sum
        // of them all.
        for (std::size_t i = 0; i < components_.size(); ++i) {
            sample_pulse(components_[i], t_start_, dt_, velocities_.size(), samples_[i]);
            add_to(model_, samples_[i], 1);
        }
    }

    void run() {
        double scale = 1;
        for (int sweep = 0; sweep < refinement_sweeps; ++sweep, scale /= 2) {
            // A pulse is fitted against the current state of the others, including those already
            // changed in this sweep.
            for (std::size_t i = 0; i < components_.size(); ++i) visit(i, scale);
        }
    }

private:
    void visit(std::size_t index, double scale) {
        auto& component = components_[index];
        auto& samples = samples_[index];
        // Has to come before prepare_target, which takes what the other pulses leave over as this
        // pulse's target.
        add_to(model_, samples, -1);
        prepare_target();
        double error = error_of(samples);
        for (const auto parameter : parameters) {
            // The first direction that lowers the error is kept and the other is skipped, so a
            // visit moves a value by one step at most.
            for (const double direction : {1.0, -1.0}) {
                const auto trial = stepped(component, parameter, direction, scale);
                if (!is_valid(trial)) continue;
                // Receives the same signed step that `stepped` used, so that the samples match the
                // trial pulse.
                trial_samples(component, samples, trial, parameter, direction * scale);
                const double trial_error = error_of(trial_);
                // Strictly lower, so a tie changes nothing and a NaN error is refused.
                if (trial_error < error) {
                    component = trial;
                    // The pulse and its samples must change together. Swapping avoids a copy, and
                    // the old samples left in trial_ are overwritten by the next trial.
                    std::swap(samples, trial_);
                    error = trial_error;
                    break;
                }
            }
        }
        // Puts the pulse back with its new samples, so that model_ is the full sum again for the
        // next visit.
        add_to(model_, samples, 1);
    }

    /// What the pulse should explain, and the energy of it on either side of every sample.
    void prepare_target() {
        const auto count = velocities_.size();
        for (std::size_t k = 0; k < count; ++k) target_[k] = velocities_[k] - model_[k];
        before_[0] = 0;
        // before_[k] covers the samples ahead of k and after_[k] those from k on. Target energies
        // of 4, 1 and 9 give before_ = 0, 4, 5, 14 and after_ = 14, 10, 9, 0.
        for (std::size_t k = 0; k < count; ++k) before_[k + 1] = before_[k] + squared(target_[k]);
        after_[count] = 0;
        // Testing before decrementing lets the unsigned index reach 0 without wrapping.
        for (std::size_t k = count; k-- > 0;) after_[k] = after_[k + 1] + squared(target_[k]);
    }

    [[nodiscard]] double error_of(const PulseSamples& samples) const {
        const auto end = samples.first + samples.values.size();
        // Outside its window the pulse is zero, so the target's own energy is the error there.
        // With energies of 4, 1 and 9 and a window of only sample 1, this starts from 4 + 9 = 13,
        // and the loop then visits one sample instead of three.
        double error = before_[samples.first] + after_[end];
        for (std::size_t i = 0; i < samples.values.size(); ++i) {
            error += squared(target_[samples.first + i] - samples.values[i]);
        }
        return error;
    }

    // Fills trial_ with the trial pulse's samples by the cheapest way its changed value allows.
    // The result must agree, up to rounding, with sampling the trial afresh, or the descent would
    // compare errors of different pulses.
    void trial_samples(const LognormalComponent& current, const PulseSamples& samples, const LognormalComponent& trial,
                       Parameter parameter, double step) {
        switch (parameter) {
            // The window, the progress and the directions do not depend on the amplitude, so the
            // samples only scale. The current amplitude must not be zero.
            case Parameter::amplitude: scaled(samples, trial.d / current.d); break;
            // The factor 0.08 has to match the rotation step in `stepped`.
            case Parameter::rotation: rotated(samples, 0.08 * step); break;
            case Parameter::turn:
                // A turn leaves speed and progress alone; only the directions have to be computed
                // again.
                trial_ = samples;
                steer(trial, trial_);
                break;
            // The onset, delay and spread move the curve in time, and with it the window.
            default: sample_pulse(trial, t_start_, dt_, velocities_.size(), trial_);
        }
    }

    void scaled(const PulseSamples& samples, double factor) {
        trial_ = samples;
        for (std::size_t i = 0; i < samples.values.size(); ++i) {
            trial_.values[i] = {samples.values[i].x * factor, samples.values[i].y * factor};
            trial_.speeds[i] = samples.speeds[i] * factor;
        }
    }

    void rotated(const PulseSamples& samples, double angle) {
        const double cos = std::cos(angle);
        const double sin = std::sin(angle);
        // Copies the speeds and progress too, which a rotation leaves valid and a later turn will
        // need.
        trial_ = samples;
        for (std::size_t i = 0; i < samples.values.size(); ++i) {
            const auto v = samples.values[i];
            trial_.values[i] = {(v.x * cos) - (v.y * sin), (v.x * sin) + (v.y * cos)};
        }
    }

    std::span<LognormalComponent> components_;
    std::span<const Vec2> velocities_;
    double t_start_;
    double dt_;
    /// The sum of every pulse but the one being visited, and of all of them between visits.
    std::vector<Vec2> model_;
    // One entry for each pulse, in the same order as components_.
    std::vector<PulseSamples> samples_;
    // Scratch space for the trial at hand, reused to spare allocations.
    PulseSamples trial_;
    std::vector<Vec2> target_;
    /// The energy of the target before and from each sample.
    std::vector<double> before_;
    // Like before_, one longer than the samples, because a window may end right after the last of
    // them.
    std::vector<double> after_;
};

/// The latest sample of largest finite residual speed.
std::optional<std::size_t> residual_peak(std::span<const double> speeds) {
    std::optional<std::size_t> peak;
    for (std::size_t k = 0; k < speeds.size(); ++k) {
        // On a tie the later sample wins. A speed that is not finite is passed over, so the list
        // may yield no peak at all.
        if (std::isfinite(speeds[k]) && (!peak || speeds[k] >= speeds[*peak])) peak = k;
    }
    return peak;
}

/// Where the speed falls to `level`, walking from `peak` by `step`: its time and speed.
std::pair<double, double> half_height_crossing(std::span<const double> speeds, double t_start, double dt,
                                               std::size_t peak, double level, int step) {
    std::size_t previous = peak;
    for (auto k = peak;;) {
        // The stroke ends before the speed has fallen far enough. The end sample's own speed is
        // returned instead of `level`, so that sigmas_to can allow for the shorter descent.
        if (step < 0 ? k == 0 : k + 1 == speeds.size()) return {sample_time(t_start, dt, k), speeds[k]};
        k = step < 0 ? k - 1 : k + 1;
        if (speeds[k] <= level) {
            const double fall = speeds[previous] - speeds[k];
            // Interpolates between the two samples around the crossing: falling from 8 to 4 with a
            // level of 5, it lies (8 - 5) / 4 = 0.75 of the way.
            const double fraction = fall > 0 ? std::clamp((speeds[previous] - level) / fall, 0.0, 1.0) : 1.0;
            const double from = sample_time(t_start, dt, previous);
            return {from + ((sample_time(t_start, dt, k) - from) * fraction), level};
        }
        previous = k;
    }
}

/// How many sigmas from the peak a side's crossing lies.
double sigmas_to(double crossing_value, double peak_value) {
    const double ratio = crossing_value / peak_value;
    if (!std::isfinite(ratio)) return half_height_sigmas;
    // In log time, a lognormal pulse's speed is a Gaussian around its own peak, so a height ratio
    // r lies sqrt(-2 ln r) sigmas away. One half gives about 1.18.
    return std::sqrt(-2 * std::log(std::clamp(ratio, min_ratio, max_ratio)));
}

/// The residual velocity at the sample nearest to `t`.
Vec2 residual_near(std::span<const Vec2> residuals, double t, double t_start, double dt) {
    const double position = std::round((t - t_start) / dt);
    // Times outside the stroke take its first or last sample. There must be at least one residual,
    // as the last index would otherwise wrap.
    return residuals[std::min(saturating_cast<std::size_t>(position, residuals.size()), residuals.size() - 1)];
}

/// Gives the estimate its directions from the residual velocity at its two half-height times.
void orient(LognormalComponent& c, std::span<const Vec2> residuals, double t_start, double dt) {
    // The time from onset to peak. In log time the half-height points lie equally far on either
    // side of it, hence the factors with opposite exponents.
    const double to_peak = std::exp(c.mu - (c.sigma * c.sigma));
    const auto start =
        residual_near(residuals, c.t0 + (to_peak * std::exp(-half_height_sigmas * c.sigma)), t_start, dt);
    const auto end = residual_near(residuals, c.t0 + (to_peak * std::exp(half_height_sigmas * c.sigma)), t_start, dt);
    // A zero vector has no angle: the start falls back to 0 and the end to the start's angle,
    // which makes a straight pulse.
    c.theta_s = squared(start) > 0 ? std::atan2(start.y, start.x) : 0;
    const double end_angle = squared(end) > 0 ? std::atan2(end.y, end.x) : c.theta_s;
    // Takes the shorter way round. From 3.0 to -3.0 the difference of -6 wraps to about 0.28, so
    // theta_e becomes 3.28 and the pulse does not sweep almost a full circle backwards.
    c.theta_e = c.theta_s + wrap_angle(end_angle - c.theta_s);
}

double residual_energy(std::span<const Vec2> velocities, const std::vector<Vec2>& model) {
    double energy = 0;
    for (std::size_t k = 0; k < velocities.size(); ++k) energy += squared(velocities[k] - model[k]);
    return energy;
}

}  // namespace

// Evaluates a pulse at any time, without the window that sample_pulse applies. It is zero up to
// and including the onset.
Vec2 component_velocity(const LognormalComponent& component, double t) {
    if (!is_usable(component)) return {};
    const double u = t - component.t0;
    if (!std::isfinite(u) || u <= 0) return {};
    return velocity_after_onset(component, u);
}

// The share of the pulse's distance covered by time `t`, by the same approximation that steers its
// direction.
double lognormal_cdf(const LognormalComponent& component, double t) {
    if (!is_usable(component)) return 0;
    const double u = t - component.t0;
    if (!std::isfinite(u) || u <= 0) return 0;
    return progress_after_onset(component, std::log(u));
}

// Brings an angle into the range above -pi and up to pi: 3.5 becomes about -2.78, and -pi itself
// becomes pi. An angle that is not finite becomes 0, which also keeps the loops below from running
// forever.
double wrap_angle(double difference) {
    if (!std::isfinite(difference)) return 0;
    constexpr double turn = 2 * pi;
    // Only a pulse jittered far beyond a turn needs more than a step or two.
    if (std::abs(difference) > 4 * turn) difference = std::remainder(difference, turn);
    while (difference > pi) difference -= turn;
    while (difference <= -pi) difference += turn;
    return difference;
}

// Reads a pulse off the curve around a peak: the half-height widths on both sides give sigma
// through their asymmetry, then the time from onset to peak, and from these mu and the onset. The
// amplitude of 1 is a placeholder for fit_amplitude, and orient sets the directions afterwards.
std::optional<LognormalComponent> estimate_component(std::span<const double> residual_speeds, double t_start, double dt,
                                                     std::size_t peak) {
    const auto& s = residual_speeds;
    // A peak on the border has no neighbour on one side, neither for the parabola nor for a width.
    if (peak == 0 || peak + 1 >= s.size()) return std::nullopt;
    double peak_value = s[peak];
    if (!std::isfinite(peak_value) || peak_value <= 0) return std::nullopt;

    // Half of the sampled peak, taken before the peak is refined below. sigmas_to later divides by
    // the refined value, so the crossings need not lie at exactly half of it.
    const double level = peak_value / 2;
    const auto [left, left_value] = half_height_crossing(s, t_start, dt, peak, level, -1);
    const auto [right, right_value] = half_height_crossing(s, t_start, dt, peak, level, 1);

    double peak_time = sample_time(t_start, dt, peak);
    // A parabola through the peak and its neighbours finds the top between samples. For speeds of
    // 6, 10 and 8 the curvature is -6, the shift 0.17 of a sample towards the 8, and the height
    // about 10.08. A curvature of zero or more has no top, and the sampled peak stands.
    const double curvature = s[peak - 1] - (2 * peak_value) + s[peak + 1];
    if (std::isfinite(curvature) && curvature < 0) {
        const double shift = std::clamp(0.5 * (s[peak - 1] - s[peak + 1]) / curvature, -0.5, 0.5);
        const double time = peak_time + (shift * dt);
        const double value = peak_value - (0.25 * (s[peak - 1] - s[peak + 1]) * shift);
        if (std::isfinite(time) && std::isfinite(value) && value > 0) {
            peak_time = time;
            peak_value = value;
        }
    }
    // Written as negations so that a NaN time is refused as well. The refined peak must still lie
    // strictly between the crossings, since both widths are used as divisors or in logarithms.
    if (!(left < peak_time) || !(peak_time < right)) return std::nullopt;

    const double sigmas_left = sigmas_to(left_value, peak_value);
    const double sigmas_right = sigmas_to(right_value, peak_value);
    const double rise = peak_time - left;
    const double fall = right - peak_time;
    if (!std::isfinite(rise) || !std::isfinite(fall) || rise <= 0 || fall <= 0) return std::nullopt;
    const double width_ratio = fall / rise;
    // The width ratio that a given sigma would produce; the time from onset to peak cancels out of
    // it. It grows with sigma, which the bisection needs. With 1.18 sigmas on both sides, a sigma
    // of 0.5 gives about 1.8, meaning the fall takes 1.8 times as long as the rise.
    const auto ratio = [&](double sigma) {
        return (std::exp(sigma * sigmas_right) - 1) / (1 - std::exp(-sigma * sigmas_left));
    };

    double sigma = 0;
    // A pulse that falls as fast as it rises, or faster, is more symmetric than the smallest sigma
    // allows and gets that bound; a very long tail gets the other.
    if (width_ratio <= ratio(min_sigma)) {
        sigma = min_sigma;
    } else if (width_ratio >= ratio(max_sigma)) {
        sigma = max_sigma;
    } else {
        double low = min_sigma;
        double high = max_sigma;
        // The sigma sought stays between `low` and `high` throughout, because the two branches
        // above have handled the values outside.
        for (int halving = 0; halving < bisection_halvings; ++halving) {
            const double middle = (low + high) / 2;
            (width_ratio > ratio(middle) ? low : high) = middle;
        }
        sigma = (low + high) / 2;
    }

    // The right crossing lies at to_peak × exp(sigma × sigmas_right) after the onset, so `fall` is
    // to_peak times that factor less one. A fall of 0.08 s and a factor of 1.8 put the onset 0.1 s
    // before the peak.
    const double to_peak = fall / (std::exp(sigma * sigmas_right) - 1);
    if (!std::isfinite(to_peak) || to_peak <= 0) return std::nullopt;
    // mu follows from the peak's place at exp(mu - sigma²) after the onset.
    return LognormalComponent{
        .d = 1, .t0 = peak_time - to_peak, .mu = std::log(to_peak) + (sigma * sigma), .sigma = sigma};
}

// The speed is linear in the amplitude, so least squares has a closed form: the residual's product
// with the unit pulse over the unit pulse's energy. A profile of 1, 2 against residual speeds of
// 3, 5 gives 13 / 5 = 2.6. Directions play no part here.
double fit_amplitude(const LognormalComponent& component, std::span<const double> residual_speeds, double t_start,
                     double dt) {
    if (!is_usable(component)) return 0;
    auto unit = component;
    unit.d = 1;
    double along = 0;
    double energy = 0;
    for (std::size_t k = 0; k < residual_speeds.size(); ++k) {
        const double u = sample_time(t_start, dt, k) - unit.t0;
        double profile = std::isfinite(u) && u > 0 ? speed_after_onset(unit, u, std::log(u)) : 0;
        // Such a sample would turn both sums into NaN, so it counts as zero.
        if (!std::isfinite(profile)) profile = 0;
        along += residual_speeds[k] * profile;
        energy += profile * profile;
    }
    // A pulse with no weight on the samples gets 0, at which the extraction stops.
    return energy > 0 ? along / energy : 0;
}

Extraction extract_components(const SampledStroke& stroke) {
    const auto& velocities = stroke.velocities;
    const auto count = velocities.size();
    Extraction extraction;
    const double initial_energy = residual_energy(velocities, std::vector<Vec2>(count));
    // An empty or motionless stroke has nothing to explain, and the energy is a divisor below.
    if (!std::isfinite(initial_energy) || initial_energy <= 0) return extraction;

    double largest_speed = 0;
    for (const double speed : stroke.speeds) largest_speed = std::fmax(largest_speed, speed);

    std::vector<Vec2> model(count);
    std::vector<Vec2> residuals(count);
    std::vector<double> residual_speeds(count);
    PulseSamples samples;
    double energy = initial_energy;
    for (std::size_t iteration = 0;; ++iteration) {
        // Tested before the energy, so a stroke that uses up the cap counts as not converged even
        // if its last pulse explained enough.
        if (iteration == max_components) {
            extraction.converged = false;
            break;
        }
        // A remaining share of 0.02 corresponds to a velocity fit of about 17 decibels, before the
        // refinement.
        if (energy / initial_energy < residual_share) break;
        for (std::size_t k = 0; k < count; ++k) {
            residuals[k] = velocities[k] - model[k];
            // The length of the difference, not the difference of lengths, so a pulse of the right
            // speed in the wrong direction still leaves a peak.
            residual_speeds[k] = std::sqrt(squared(residuals[k]));
        }
        const auto peak = residual_peak(residual_speeds);
        if (!peak || residual_speeds[*peak] < residual_peak_share * largest_speed) break;

        auto component = estimate_component(residual_speeds, stroke.t_start, stroke.dt, *peak);
        if (!component) break;
        // The amplitude needs the shape already estimated, and is_valid below needs the amplitude,
        // since it refuses one that is not positive.
        component->d = fit_amplitude(*component, residual_speeds, stroke.t_start, stroke.dt);
        if (!std::isfinite(component->d) || component->d <= 0) break;
        orient(*component, residuals, stroke.t_start, stroke.dt);
        if (!is_valid(*component)) break;

        sample_pulse(*component, stroke.t_start, stroke.dt, count, samples);
        // The pulse joins the model before it is judged. If it is refused the loop ends, and the
        // model is not read again.
        add_to(model, samples, 1);
        const double remaining = residual_energy(velocities, model);
        // A pulse has to lower the energy to be kept, so the energy falls strictly with each one
        // accepted. A NaN ends the loop too.
        if (!(remaining < energy)) break;
        extraction.components.push_back(*component);
        energy = remaining;
    }
    if (!extraction.components.empty()) {
        // Each pulse was fitted only to what its predecessors had left; here they are adjusted to
        // one another. Their number and order stay the same.
        refine_components(extraction.components, velocities, stroke.t_start, stroke.dt);
    }
    return extraction;
}

void refine_components(std::vector<LognormalComponent>& components, std::span<const Vec2> velocities, double t_start,
                       double dt) {
    Refinement(components, velocities, t_start, dt).run();
}

// The same descent as Refinement, with neither cached samples nor windows: trials evaluate the
// pulse at every sample, and the target is rebuilt from the other pulses. The two share
// `parameters`, `stepped` and is_valid, but the loop is written twice, so a change to how steps
// are accepted has to be made in both for their results to stay close.
void refine_components_directly(std::vector<LognormalComponent>& components, std::span<const Vec2> velocities,
                                double t_start, double dt) {
    const auto count = velocities.size();
    std::vector<Vec2> target(count);
    // Reads `target` by reference, so the target must be filled for the current pulse before the
    // first call.
    const auto error_of = [&](const LognormalComponent& c) {
        double error = 0;
        for (std::size_t k = 0; k < count; ++k) {
            error += squared(target[k] - component_velocity(c, sample_time(t_start, dt, k)));
        }
        return error;
    };
    double scale = 1;
    for (int sweep = 0; sweep < refinement_sweeps; ++sweep, scale /= 2) {
        for (auto& component : components) {
            for (std::size_t k = 0; k < count; ++k) {
                target[k] = velocities[k];
                for (const auto& other : components) {
                    // Compares addresses, so a second pulse with equal values is still subtracted.
                    if (&other != &component) {
                        target[k] = target[k] - component_velocity(other, sample_time(t_start, dt, k));
                    }
                }
            }
            double error = error_of(component);
            for (const auto parameter : parameters) {
                for (const double direction : {1.0, -1.0}) {
                    const auto trial = stepped(component, parameter, direction, scale);
                    if (!is_valid(trial)) continue;
                    const double trial_error = error_of(trial);
                    if (trial_error < error) {
                        component = trial;
                        error = trial_error;
                        // As in Refinement, the opposite direction is not tried once a step has
                        // helped.
                        break;
                    }
                }
            }
        }
    }
}

}  // namespace kova::signature
