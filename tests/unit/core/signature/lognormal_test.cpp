#include "core/signature/lognormal.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "support/pulse_gestures.hpp"

namespace kova::signature {
namespace {

constexpr double dt = 0.005;

std::vector<Vec2> sampled_velocities(const std::vector<LognormalComponent>& pulses, std::size_t count) {
    std::vector<Vec2> velocities(count);
    for (std::size_t k = 0; k < count; ++k) {
        for (const auto& pulse : pulses) {
            const auto v = component_velocity(pulse, static_cast<double>(k) * dt);
            velocities[k].x += v.x;
            velocities[k].y += v.y;
        }
    }
    return velocities;
}

std::vector<double> speeds_of(const std::vector<Vec2>& velocities) {
    std::vector<double> speeds;
    for (const auto& v : velocities) speeds.push_back(std::hypot(v.x, v.y));
    return speeds;
}

TEST(LognormalPulse, MovesThePenItsDistanceAlongItsArc) {
    const LognormalComponent pulse{.d = 50, .t0 = 0.1, .mu = -1.6, .sigma = 0.3, .theta_s = 0, .theta_e = 1};
    EXPECT_EQ(component_velocity(pulse, 0.1), Vec2{});
    EXPECT_EQ(lognormal_cdf(pulse, 0.05), 0);
    EXPECT_NEAR(lognormal_cdf(pulse, 0.1 + std::exp(-1.6)), 0.5, 1e-6);
    double travelled = 0;
    for (double t = 0.1; t < 3; t += 1e-4) {
        const auto v = component_velocity(pulse, t);
        travelled += std::hypot(v.x, v.y) * 1e-4;
    }
    EXPECT_NEAR(travelled, 50, 0.01);
    EXPECT_EQ(component_velocity({.d = 50, .sigma = 0}, 1), Vec2{});

    const std::pair<double, double> turns[] = {{std::numbers::pi, std::numbers::pi},
                                               {-std::numbers::pi, std::numbers::pi},
                                               {3 * std::numbers::pi / 2, -std::numbers::pi / 2},
                                               {INFINITY, 0}};
    for (const auto& [turn, wrapped] : turns) EXPECT_NEAR(wrap_angle(turn), wrapped, 1e-12) << turn;
}

TEST(PulseEstimate, NeedsAPeakInsideTheStrokeAndKeepsSigmaInRange) {
    const std::vector<double> rising = {1, 2, 3, 4, 5};
    EXPECT_FALSE(estimate_component(rising, 0, dt, 0));
    EXPECT_FALSE(estimate_component(rising, 0, dt, 4));

    // A peak that falls at once on its right and slowly on its left asks for the narrowest pulse; the mirror image
    // for the widest.
    const std::vector<double> steep_fall = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0};
    EXPECT_EQ(estimate_component(steep_fall, 0, dt, 10).value().sigma, min_sigma);
    const std::vector<double> steep_rise = {0, 0, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(estimate_component(steep_rise, 0, dt, 2).value().sigma, max_sigma);

    const LognormalComponent pulse{.d = 1, .t0 = 0.02, .mu = -1.8, .sigma = 0.3};
    const auto speeds = speeds_of(sampled_velocities({pulse}, 200));
    const auto peak = static_cast<std::size_t>(std::ranges::max_element(speeds) - speeds.begin());
    const auto estimate = estimate_component(speeds, 0, dt, peak).value();
    EXPECT_NEAR(estimate.sigma, 0.3, 0.03);
    EXPECT_NEAR(estimate.mu, -1.8, 0.1);
    EXPECT_NEAR(fit_amplitude(estimate, speeds, 0, dt), 1, 0.1);
}

TEST(PulseExtraction, FindsTheKnownPulsesAgain) {
    const auto pulses = looping_pulses(6, 0.15);
    const auto velocities = sampled_velocities(pulses, 260);
    const auto speeds = speeds_of(velocities);
    const auto found = extract_components({.velocities = velocities, .speeds = speeds, .t_start = 0, .dt = dt});
    EXPECT_TRUE(found.converged);
    ASSERT_GE(found.components.size(), 6U);
    double energy = 0;
    double residual = 0;
    const auto modelled = sampled_velocities(found.components, velocities.size());
    for (std::size_t k = 0; k < velocities.size(); ++k) {
        energy += std::pow(velocities[k].x, 2) + std::pow(velocities[k].y, 2);
        residual += std::pow(velocities[k].x - modelled[k].x, 2) + std::pow(velocities[k].y - modelled[k].y, 2);
    }
    EXPECT_GT(10 * std::log10(energy / residual), 25);

    const std::vector<Vec2> still(50);
    EXPECT_TRUE(extract_components({.velocities = still, .speeds = speeds_of(still), .dt = dt}).components.empty());
}

TEST(PulseExtraction, GivesUpAtTheCapOfPulses) {
    const auto pulses = looping_pulses(40, 0.2);
    const auto velocities = sampled_velocities(pulses, 1650);
    const auto found = extract_components({.velocities = velocities, .speeds = speeds_of(velocities), .dt = dt});
    EXPECT_EQ(found.components.size(), max_components);
    EXPECT_FALSE(found.converged);
}

// The refinement keeps the sum of the pulses and each pulse's samples; the plain form evaluates everything afresh.
TEST(PulseRefinement, GivesThePulsesOfThePlainForm) {
    const auto pulses = looping_pulses(5, 0.12);
    const auto velocities = sampled_velocities(pulses, 220);
    auto guess = pulses;
    for (auto& pulse : guess) {
        pulse.d *= 0.8;
        pulse.t0 += 0.01;
        pulse.sigma *= 1.15;
        pulse.theta_s += 0.2;
    }
    auto quick = guess;
    auto plain = guess;
    refine_components(quick, velocities, 0, dt);
    refine_components_directly(plain, velocities, 0, dt);
    ASSERT_EQ(quick.size(), plain.size());
    for (std::size_t i = 0; i < quick.size(); ++i) {
        EXPECT_NEAR(quick[i].d, plain[i].d, 1e-9 * plain[i].d) << i;
        EXPECT_NEAR(quick[i].t0, plain[i].t0, 1e-9) << i;
        EXPECT_NEAR(quick[i].mu, plain[i].mu, 1e-9) << i;
        EXPECT_NEAR(quick[i].sigma, plain[i].sigma, 1e-9) << i;
        EXPECT_NEAR(quick[i].theta_s, plain[i].theta_s, 1e-9) << i;
        EXPECT_NEAR(quick[i].theta_e, plain[i].theta_e, 1e-9) << i;
    }
    EXPECT_NE(quick, guess);
}

}  // namespace
}  // namespace kova::signature
