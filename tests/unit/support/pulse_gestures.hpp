#pragma once

#include <cmath>
#include <vector>

#include "core/signature/lognormal.hpp"
#include "records/signature.hpp"

// Signatures drawn by known pulses, so that what the model finds can be held against what made them.
namespace kova::signature {

/// The pen moved by `pulses` from `start`, sampled every `interval_ms` from `from_s` to `to_s` seconds. The path is
/// integrated at a tenth of a millisecond, far finer than any pointer.
inline SignatureStroke pen_path(const std::vector<LognormalComponent>& pulses, Vec2 start, double from_s, double to_s,
                                double interval_ms = 8) {
    constexpr double step = 0.0001;
    SignatureStroke stroke;
    Vec2 position = start;
    double t = from_s;
    double next_sample = from_s;
    while (t <= to_s) {
        if (t >= next_sample) {
            stroke.points.push_back({.x = position.x, .y = position.y, .t = t * 1000, .p = 0.5});
            next_sample += interval_ms / 1000;
        }
        for (const auto& pulse : pulses) {
            const auto v = component_velocity(pulse, t + (step / 2));
            position.x += v.x * step;
            position.y += v.y * step;
        }
        t += step;
    }
    return stroke;
}

/// `count` pulses, one every `spacing_s`, each turning the pen the other way, like the loops of a handwritten name.
inline std::vector<LognormalComponent> looping_pulses(int count, double spacing_s, double first_onset_s = 0.02) {
    std::vector<LognormalComponent> pulses;
    for (int i = 0; i < count; ++i) {
        const double direction = (i % 2 == 0 ? 0.3 : 2.6) + (0.1 * (i % 5));
        pulses.push_back({.d = 60 + (10.0 * (i % 3)),
                          .t0 = first_onset_s + (spacing_s * i),
                          .mu = -1.9 + (0.05 * (i % 4)),
                          .sigma = 0.25 + (0.03 * (i % 3)),
                          .theta_s = direction,
                          .theta_e = direction + (i % 2 == 0 ? 0.9 : -0.9)});
    }
    return pulses;
}

/// One stroke of `count` looping pulses, long enough for the last one to end.
inline SignatureCapture pulse_signature(int count, double spacing_s) {
    const auto pulses = looping_pulses(count, spacing_s);
    const double end = pulses.back().t0 + std::exp(pulses.back().mu + (3 * pulses.back().sigma));
    return {.version = 1,
            .surface_width = 900,
            .surface_height = 300,
            .pointer_type = "pen",
            .strokes = {pen_path(pulses, {100, 150}, 0, end)}};
}

}  // namespace kova::signature
