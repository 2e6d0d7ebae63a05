/*
 * Times the signature code at three levels: refining the pulses of one stroke, drawing a week of
 * pictures from five captures, and writing the workbook that carries them. Refinement is held
 * against a second implementation given the same input. The other two are held against themselves
 * on a single thread, so their ratios show what the extra threads bring.
 */
#include <vector>

#include <benchmark/benchmark.h>

#include "comparison.hpp"
#include "core/emargement/workbook.hpp"
#include "core/signature/deal.hpp"
#include "core/signature/gesture_model.hpp"
#include "core/signature/lognormal.hpp"
#include "support/pulse_gestures.hpp"

namespace kova::bench {
namespace {

using signature::LognormalComponent;

/// A stroke drawn by known pulses, and a first guess of them a little off, as the extraction leaves them.
struct RefinementInput {
    signature::StrokeKinematics stroke;
    std::vector<LognormalComponent> guess;
};

RefinementInput refinement_input(int pulses, double spacing_s) {
    const auto capture = signature::pulse_signature(pulses, spacing_s);
    RefinementInput input{.stroke = *signature::stroke_kinematics(capture.strokes[0].points, signature::sample_period),
                          .guess = signature::looping_pulses(pulses, spacing_s)};
    // Every parameter touched is shifted by a fixed amount, the same for each pulse, so the
    // refinement always has the same distance to recover.
    for (auto& pulse : input.guess) {
        pulse.d *= 0.9;
        pulse.t0 += 0.004;
        pulse.sigma *= 1.08;
        pulse.theta_e += 0.1;
    }
    return input;
}

// Taking the function as a template argument puts both implementations through the same loop, copy
// included.
template <auto refine>
void refinement(benchmark::State& state) {
    // Benchmark arguments are integers, so the spacing arrives in milliseconds: 145 becomes 0.145
    // s.
    const auto input = refinement_input(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)) / 1000);
    for ([[maybe_unused]] auto round : state) {
        // A fresh copy each round, so that no round starts from what the one before left in the
        // vector.
        auto components = input.guess;
        refine(components, input.stroke.velocities, input.stroke.t_start, input.stroke.dt);
        benchmark::DoNotOptimize(components.data());
    }
}

// A 2.5 s gesture of 16 pulses, and an 8 s one of 23.
BENCHMARK(refinement<signature::refine_components>)->Name("refine")->Args({16, 145})->Args({23, 330});
BENCHMARK(refinement<signature::refine_components_directly>)->Name("refine_plainly")->Args({16, 145})->Args({23, 330});

const bool short_compared =
    compare({"Refining 16 pulses over 2.5 s", "refine/16/145", "refine_plainly/16/145", 1.0 / 4});
const bool long_compared = compare({"Refining 23 pulses over 8 s", "refine/23/330", "refine_plainly/23/330", 1.0 / 10});

std::vector<SignatureCapture> five_captures() {
    std::vector<SignatureCapture> captures;
    // Spacings go from 0.13 to 0.17 s, which keeps the five captures from being identical.
    for (int i = 0; i < 5; ++i) captures.push_back(signature::pulse_signature(8, 0.13 + (0.01 * i)));
    return captures;
}

// An argument of 0 stands for every core of the machine, and other values are the thread count
// itself.
std::size_t threads_of(const benchmark::State& state) {
    return state.range(0) == 0 ? core_count() : static_cast<std::size_t>(state.range(0));
}

/// Five captures modelled and 28 slots drawn, on one thread or on all.
void sign_week_pictures(benchmark::State& state) {
    const auto captures = five_captures();
    const auto threads = threads_of(state);
    for ([[maybe_unused]] auto round : state) {
        benchmark::DoNotOptimize(signature::draw_signatures(captures, "42", "20260309", 28, threads).value());
    }
}
// By default the library counts the CPU time of the main thread alone, which would miss work done
// on other threads, so wall time is used.
BENCHMARK(sign_week_pictures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A third of the time needs at least three cores working at once, so the outcome depends on the
// machine.
const bool week_compared = compare({"Drawing a week of 28 slots from 5 captures, on every core",
                                    "sign_week_pictures/0/real_time", "sign_week_pictures/1/real_time", 1.0 / 3});

/// The whole signed sheet of a full week: its pictures, then the workbook that carries them.
void signed_workbook(benchmark::State& state) {
    const auto captures = five_captures();
    const auto threads = threads_of(state);
    const StudentSheet sheet;
    const std::vector<emargement::SheetSlotRow> slots(28,
                                                      {"09/03/2026", "INF110", "08:00", "09:15", "A. Martin", 75, 0});
    for ([[maybe_unused]] auto round : state) {
        // Drawing is inside the loop, so the time covers both steps, though only this one is given
        // the thread count.
        const auto week = signature::draw_signatures(captures, "42", "20260309", slots.size(), threads).value();
        benchmark::DoNotOptimize(
            emargement::write_sheet_xlsx({sheet, {}, "09/03/2026", "13/03/2026", slots, week.images, 11, 2100})
                .value());
    }
}
BENCHMARK(signed_workbook)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

const bool workbook_compared = compare({"A signed 28-row workbook from 5 captures, on 8 threads",
                                        "signed_workbook/8/real_time", "signed_workbook/1/real_time", 1.0 / 3});

}  // namespace
}  // namespace kova::bench
