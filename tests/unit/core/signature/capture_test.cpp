#include "core/signature/capture.hpp"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace kova::signature {
namespace {

/// Eight strokes of two points, 20 ms apart and 40 ms between strokes: 16 points over 300 ms.
SignatureCapture plain_capture() {
    SignatureCapture capture{.surface_width = 600, .surface_height = 200, .pointer_type = "mouse"};
    for (int i = 0; i < 8; ++i) {
        const double t = 40.0 * i;
        capture.strokes.push_back(
            {.points = {{.x = 10.0 * i, .y = 5, .t = t}, {.x = (10.0 * i) + 4, .y = 9, .t = t + 20}}});
    }
    return capture;
}

using Change = std::function<void(SignatureCapture&)>;

/// Packs the strokes into the first 140 ms and gives back the time of the last point.
double& last_time(SignatureCapture& capture) {
    for (auto& stroke : capture.strokes) {
        for (auto& point : stroke.points) point.t /= 3;
    }
    return capture.strokes.back().points.back().t;
}

TEST(CaptureValidation, RefusesByTheFirstRuleBroken) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const auto first = [](SignatureCapture& c) -> SignaturePoint& { return c.strokes[0].points[0]; };
    const std::pair<Change, std::optional<CaptureReject>> cases[] = {
        {[](auto&) {}, std::nullopt},
        {[](auto& c) { c.version = 2, c.surface_width = 0, c.strokes.clear(); }, CaptureReject::unsupported_version},
        {[](auto& c) { c.surface_width = c.surface_height = 10'000; }, std::nullopt},
        {[](auto& c) { c.surface_width = 10'000.5; }, CaptureReject::bad_surface},
        {[](auto& c) { c.surface_height = -0.0; }, CaptureReject::bad_surface},
        {[](auto& c) { c.surface_height = nan; }, CaptureReject::bad_surface},
        {[](auto& c) { c.pointer_type = "Pen"; }, CaptureReject::bad_pointer_type},
        {[](auto& c) { c.pointer_type = "unknown"; }, std::nullopt},
        {[](auto& c) { c.strokes.clear(); }, CaptureReject::no_strokes},
        {[](auto& c) { c.strokes.resize(65, c.strokes[0]); }, CaptureReject::too_many_strokes},
        {[](auto& c) { c.strokes[7].points.resize(1); }, CaptureReject::stroke_too_short},
        {[](auto& c) {
             c.strokes[7].points.resize(1);
             c.strokes[0].points.resize(7988);
         },
         CaptureReject::too_many_points},
        {[](auto& c) { c.strokes.pop_back(), c.strokes.back().points.push_back({.x = 90, .y = 5, .t = 300}); },
         CaptureReject::too_few_points},
        {[&](auto& c) { first(c).p = nan, first(c).x = 20'000; }, CaptureReject::not_finite},
        {[&](auto& c) { first(c).x = -10'000, c.strokes[0].points[1].x = -9'999; }, std::nullopt},
        {[&](auto& c) { first(c).x = 10'000.01; }, CaptureReject::out_of_bounds},
        {[&](auto& c) { first(c).p = 1; }, std::nullopt},
        {[&](auto& c) { first(c).p = 1.0001; }, CaptureReject::bad_pressure},
        {[](auto& c) { c.strokes[1].points[0].t = 20; }, CaptureReject::time_not_increasing},
        {[](auto& c) { last_time(c) = 150; }, std::nullopt},
        {[](auto& c) { last_time(c) = 149.999; }, CaptureReject::too_brief},
        {[](auto& c) { last_time(c) = 120'000; }, std::nullopt},
        {[](auto& c) { last_time(c) = 120'000.5; }, CaptureReject::too_long},
        {[](auto& c) {
             for (auto& s : c.strokes)
                 s.points = {{.x = 0, .y = 0, .t = s.points[0].t}, {.x = 6, .y = 4, .t = s.points[1].t}};
         },
         std::nullopt},
        {[](auto& c) {
             for (auto& s : c.strokes)
                 s.points = {{.x = 0, .y = 0, .t = s.points[0].t}, {.x = 6, .y = 3.9, .t = s.points[1].t}};
         },
         CaptureReject::degenerate},
        {[](auto& c) { c.strokes[0].points[1] = {.x = 100, .y = 5, .t = 1}; }, std::nullopt},
        {[](auto& c) { c.strokes[0].points[1] = {.x = 101, .y = 5, .t = 1}; }, CaptureReject::impossible},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto capture = plain_capture();
        cases[i].first(capture);
        EXPECT_EQ(validate_capture(capture), cases[i].second) << "case " << i;
    }
}

TEST(CaptureValidation, NamesEachReasonForThePage) {
    EXPECT_EQ(reject_code(CaptureReject::time_not_increasing), "time_not_increasing");
    EXPECT_EQ(reject_message(CaptureReject::bad_pressure), "Pression hors de l'intervalle 0\u20131.");
    EXPECT_EQ(gesture_error_message(AnalysisError{AnalysisError::no_gesture}),
              "Le tracé ne contient aucun geste à modéliser.");
    EXPECT_EQ(gesture_error_message(AnalysisError{15}), "Vitesse de tracé impossible pour une main.");
    EXPECT_EQ(gesture_error_message(ModelError{11.43}),
              "Le modèle ne reproduit pas le geste d'assez près (11.4 dB) pour en tirer une variante.");
    EXPECT_EQ(gesture_error_message(EmptyVariantError{}), "La variante ne trace rien.");
}

TEST(CaptureSummary, MeasuresStrokesTimesAndSpeed) {
    SignatureCapture capture{.has_pressure = true};
    capture.strokes = {{.points = {{.x = 0, .y = 0, .t = 0}, {.x = 3, .y = 4, .t = 10}, {.x = 3, .y = 4, .t = 40}}},
                       {.points = {}},
                       {.points = {{.x = -2, .y = 1, .t = 50},
                                   {.x = std::numeric_limits<double>::quiet_NaN(), .y = 1, .t = 60},
                                   {.x = 1, .y = 2, .t = 60},
                                   {.x = 1, .y = 2, .t = 100},
                                   {.x = 1, .y = 2, .t = 130}}}};
    const auto summary = summarize_capture(capture);
    EXPECT_EQ(summary, (CaptureSummary{.strokes = 3,
                                       .points = 8,
                                       .duration_ms = 130,
                                       .pen_down_ms = 120,
                                       .width = 5,
                                       .height = 4,
                                       .mean_interval_ms = 20,
                                       .peak_speed = 0.5,
                                       .has_pressure = true}));
    EXPECT_EQ(summarize_capture({}), CaptureSummary{});
}

TEST(GestureDigest, NamesTheCanonicalForm) {
    const auto capture = plain_capture();
    const auto digest = gesture_digest(capture);
    EXPECT_EQ(digest.size(), 64U);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(gesture_digest(capture), digest);
    auto changed = capture;
    changed.strokes[3].points[1].p = 0.501;
    EXPECT_NE(gesture_digest(changed), digest);
}

}  // namespace
}  // namespace kova::signature
