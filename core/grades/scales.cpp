/*
 * Turns an average into a letter and its points by walking a table of thresholds from the top and
 * taking the first one reached, with one exception for passed resits.
 */
#include "core/grades/scales.hpp"

#include <span>

namespace kova::grades {
namespace {

constexpr double tolerance = 1e-9;
constexpr double pass_mark = 10;

struct Step {
    double from;
    Letter letter;
};

// Must stay in falling order: 13.2 misses 17 and 14, then reaches 12 and gets "C".
constexpr Step school_steps[] = {{17, {"A", 4.0}}, {14, {"B", 3.8}}, {12, {"C", 3.5}},
                                 {10, {"D", 3.0}}, {5, {"Fx", 0}},   {0, {"F", 0}}};

constexpr Step standard_steps[] = {{14, {"A", 4.0}},    {12, {"B+", 3.33}},   {11, {"B", 3.0}},
                                   {10.5, {"B-", 2.7}}, {10.1, {"C+", 2.33}}, {10, {"C", 2.0}},
                                   {9, {"C-", 1.7}},    {8, {"D", 1.0}},      {0, {"F", 0}}};

Letter on_scale(std::span<const Step> steps, double average) {
    for (const Step& step : steps) {
        if (reaches(average, step.from)) return step.letter;
    }
    // An average below 0 reaches no step and takes the lowest.
    return steps.back().letter;
}

}  // namespace

bool reaches(double value, double threshold) {
    return value >= threshold - tolerance;
}

Letter school_letter(double average, bool passed_resit) {
    // With an average of 10 or more, a passed resit changes nothing.
    if (passed_resit && !reaches(average, pass_mark)) return {"E", 2.5};
    return on_scale(school_steps, average);
}

Letter standard_letter(double average) {
    return on_scale(standard_steps, average);
}

}  // namespace kova::grades
