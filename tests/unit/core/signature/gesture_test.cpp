#include <cmath>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "core/signature/gesture_model.hpp"
#include "core/signature/raster.hpp"
#include "core/signature/signing.hpp"
#include "core/signature/svg.hpp"
#include "core/signature/variation.hpp"
#include "support/pulse_gestures.hpp"

namespace kova::signature {
namespace {

const auto eight_pulses = pulse_signature(8, 0.15);

TEST(GestureModel, FollowsTheSignatureThatKnownPulsesDrew) {
    const auto model = model_gesture(eight_pulses);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->strokes.size(), 1U);
    EXPECT_TRUE(model->strokes[0].converged);
    EXPECT_GE(model->strokes[0].components.size(), 8U);
    EXPECT_GE(model->fit.speed, 20);
    EXPECT_GE(model->fit.velocity, 20);
    EXPECT_GE(model->fit.trajectory, 20);
    EXPECT_TRUE(check_signable(eight_pulses));
}

TEST(GestureModel, RefusesWhatItCannotModel) {
    SignatureCapture still{.surface_width = 300, .surface_height = 100, .pointer_type = "touch"};
    // Strokes of 20 ms are too short to model, and so the gesture holds nothing to model.
    for (int i = 0; i < 8; ++i) {
        still.strokes.push_back(
            {.points = {{.x = 10.0 * i, .y = 0, .t = 30.0 * i}, {.x = (10.0 * i) + 5, .y = 5, .t = (30.0 * i) + 20}}});
    }
    EXPECT_EQ(model_gesture(still).error(), AnalysisError{AnalysisError::no_gesture});

    auto long_ink = still;
    long_ink.strokes.back().points.back().t = 8000.5 + 210;
    long_ink.strokes.back().points.front().x = 0;
    EXPECT_EQ(model_gesture(long_ink).error(), AnalysisError{AnalysisError::too_long_to_analyse});

    auto unsupported = eight_pulses;
    unsupported.version = 2;
    EXPECT_EQ(model_gesture(unsupported).error(), AnalysisError{0});
}

TEST(StrokeKinematics, SamplesEveryPeriodAndSmoothsTheEnds) {
    const std::vector<SignaturePoint> line = {{.x = 0, .y = 0, .t = 1000}, {.x = 100, .y = 0, .t = 1098}};
    const auto kinematics = stroke_kinematics(line, sample_period).value();
    ASSERT_EQ(kinematics.positions.size(), 20U);
    EXPECT_EQ(kinematics.t_start, 1.0);
    // The last sample, at 95 ms, is before the last point.
    EXPECT_GT(kinematics.positions.front().x, 0);
    EXPECT_LT(kinematics.positions.back().x, 100 * 95.0 / 98);
    EXPECT_NEAR(kinematics.speeds[10], 100 / 0.098, 1e-6);
    EXPECT_FALSE(stroke_kinematics({}, sample_period));
    EXPECT_FALSE(stroke_kinematics(std::vector<SignaturePoint>{{.t = 5}, {.t = 4}}, sample_period));

    EXPECT_EQ(decibels(0, 1), 0);
    EXPECT_EQ(decibels(1, 0), 120);
    EXPECT_EQ(decibels(1e20, 1), 120);
    EXPECT_DOUBLE_EQ(decibels(100, 1), 20);
}

TEST(GestureVariation, IsRepeatableAndOnlyFromAFaithfulModel) {
    const auto model = model_gesture(eight_pulses).value();
    const auto first = vary_gesture_default(model, 7).value();
    EXPECT_EQ(first.strokes[0].components, vary_gesture_default(model, 7).value().strokes[0].components);
    EXPECT_NE(first.strokes[0].components, vary_gesture_default(model, 8).value().strokes[0].components);

    const auto unchanged = vary_gesture(model, 7, {0, 0, 0, 0, 0}).value();
    for (std::size_t i = 0; i < model.strokes[0].components.size(); ++i) {
        const auto& a = model.strokes[0].components[i];
        const auto& b = unchanged.strokes[0].components[i];
        EXPECT_DOUBLE_EQ(a.d, b.d);
        EXPECT_DOUBLE_EQ(a.t0, b.t0);
        EXPECT_DOUBLE_EQ(a.theta_e, b.theta_e);
    }

    auto poor = model;
    poor.fit.speed = 11.43;
    EXPECT_EQ(vary_gesture_default(poor, 7).error(), ModelError{11.43});
    auto capped = model;
    capped.strokes[0].converged = false;
    EXPECT_FALSE(vary_gesture_default(capped, 7));
    auto turned = model;
    turned.strokes[0].components[0].theta_e = turned.strokes[0].components[0].theta_s + 3.14;
    const auto clamped = vary_gesture(turned, 1, {.angle_shift = 0.5}).value().strokes[0].components[0];
    EXPECT_LE(std::abs(clamped.theta_e - clamped.theta_s), std::numbers::pi);
}

TEST(GestureDecimation, KeepsEveryStepAndTheLastSampleWithinTheLimit) {
    GestureModel model{.pointer_type = "pen", .surface_width = 300, .surface_height = 100};
    StrokeModel modelled{.components = {{.d = 10, .t0 = -0.01, .mu = -3, .sigma = 0.3}}};
    modelled.kinematics.positions.resize(11, {1, 2});
    modelled.kinematics.t_start = 0.2;
    StrokeModel kept;
    kept.kinematics.points.resize(7995, {.x = 3, .y = 4, .t = 5, .p = 0.7});
    model.strokes = {modelled, kept};

    const auto capture = decimate_gesture(model);
    ASSERT_EQ(capture.strokes.size(), 2U);
    std::vector<double> times;
    for (const auto& point : capture.strokes[0].points) times.push_back(point.t);
    EXPECT_THAT(times, testing::Pointwise(testing::DoubleNear(1e-9), {200.0, 215.0, 230.0, 245.0, 250.0}));
    EXPECT_EQ(capture.strokes[1].points, kept.kinematics.points);
    EXPECT_EQ(capture.strokes[0].points[0].p, 0.5);
    EXPECT_EQ(decimate_gesture(model_gesture(eight_pulses).value()).strokes[0].points.size(),
              model_gesture(eight_pulses).value().strokes[0].kinematics.positions.size());
}

TEST(GestureRaster, FramesTheGestureAndInksOnlyItsSegments) {
    SignatureCapture dot{.strokes = {{.points = {{.x = 5, .y = 5}}}}};
    const auto blank = rasterize_gesture(dot, {}).value();
    EXPECT_EQ(blank.width, 600U);
    EXPECT_EQ(blank.height, 600U);
    EXPECT_TRUE(is_all_zero(blank));
    EXPECT_FALSE(rasterize_gesture({}, {}));
    EXPECT_FALSE(rasterize_gesture(dot, {.size = 0}));
    EXPECT_FALSE(rasterize_gesture(dot, {.margin = NAN}));

    SignatureCapture flat{
        .strokes = {{.points = {{.x = 0, .y = 0, .t = 0}, {.x = 300, .y = 0, .t = 0}, {.x = 600, .y = 50, .t = 100}}}}};
    const auto wide = rasterize_gesture(flat, {.seed = 3}).value();
    EXPECT_EQ(wide.width, 600U);
    EXPECT_EQ(wide.height, 109U);  // (50 + 72) / (600 + 72) of 600 pixels
    EXPECT_FALSE(is_all_zero(wide));
    // The margin stays blank on every side.
    for (std::uint32_t y = 0; y < wide.height; ++y) {
        EXPECT_EQ(wide.pixels[y * wide.width], 0) << y;
        EXPECT_EQ(wide.pixels[(y * wide.width) + wide.width - 1], 0) << y;
    }
    EXPECT_EQ(rasterize_gesture(flat, {.seed = 3}).value().pixels, wide.pixels);
    EXPECT_NE(rasterize_gesture(flat, {.seed = 4}).value().pixels, wide.pixels);
    EXPECT_EQ(rasterize_gesture(flat, {.grain_cell = 0}).value().pixels,
              rasterize_gesture(flat, {.grain_cell = 1}).value().pixels);
}

// The rasteriser visits only the band of pixels around each segment; every pixel of the image, taken in turn, must
// agree with it.
TEST(GestureRaster, InksEveryPixelWithinThePenOfASegmentAndNoOther) {
    SignatureCapture zigzag{.strokes = {{}}};
    for (int i = 0; i < 12; ++i) {
        zigzag.strokes[0].points.push_back({.x = 37.0 * i, .y = i % 2 == 0 ? 0 : 250 - (7.0 * i), .t = 10.0 * i});
    }
    const RasterStyle plain{.stroke_width = 0.02, .speed_shading = 0, .grain = 0, .width_jitter = 0, .size = 300};
    const auto image = rasterize_gesture(zigzag, plain).value();

    const double extent = 37 * 11;
    const double margin = 0.06 * extent;
    const double scale = 300 / (extent + (2 * margin));
    const double half_width = extent * 0.02 * scale * 0.5;
    const auto pixel_of = [&](const SignaturePoint& p) {
        return std::pair{(p.x + margin) * scale, (p.y + margin) * scale};
    };
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            double nearest = INFINITY;
            const auto& points = zigzag.strokes[0].points;
            for (std::size_t j = 0; j + 1 < points.size(); ++j) {
                const auto [ax, ay] = pixel_of(points[j]);
                const auto [bx, by] = pixel_of(points[j + 1]);
                const double cx = x + 0.5 - ax;
                const double cy = y + 0.5 - ay;
                const double t = std::clamp(
                    ((cx * (bx - ax)) + (cy * (by - ay))) / (((bx - ax) * (bx - ax)) + ((by - ay) * (by - ay))), 0.0,
                    1.0);
                nearest = std::min(nearest, std::hypot(cx - (t * (bx - ax)), cy - (t * (by - ay))));
            }
            const auto expected = std::lround(std::clamp(half_width + 0.5 - nearest, 0.0, 1.0) * 255);
            ASSERT_EQ(image.pixels[(y * image.width) + x], expected) << x << ", " << y;
        }
    }
}

TEST(GestureSvg, DrawsThePointsAndTheirSpeed) {
    const std::string empty =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1" role="img" aria-label="Aucun tracé enregistré"></svg>)";
    EXPECT_EQ(empty.size(), 113U);
    EXPECT_EQ(render_trace_svg({}), empty);
    EXPECT_EQ(render_velocity_svg({.strokes = {{}}}), empty);

    const SignatureCapture same{.strokes = {{.points = {{.x = 2, .y = 3, .t = 0}, {.x = 2, .y = 3, .t = 10}}}}};
    EXPECT_EQ(render_trace_svg(same),
              R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="1.94 2.94 1.12 1.12" role="img" )"
              R"(aria-label="Tracé de la signature enregistrée"><path d="M2.00 3.00L2.00 3.00" fill="none" )"
              R"(stroke="currentColor" stroke-width="0.20" stroke-linecap="round" stroke-linejoin="round"/></svg>)");

    const SignatureCapture moving{
        .strokes = {{.points = {{.x = 0, .y = 0, .t = 0}, {.x = 3, .y = 4, .t = 10}, {.x = 3, .y = 5, .t = 20}}},
                    {.points = {{.x = -0.001, .y = 0.125, .t = 40}}}}};
    EXPECT_EQ(render_velocity_svg(moving),
              R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 240" preserveAspectRatio="none" role="img" )"
              R"(aria-label="Profil de vitesse du tracé enregistré"><line x1="0" y1="224.00" x2="1000.00" y2="224.00" )"
              R"(stroke="currentColor" stroke-opacity="0.25" stroke-width="1"/><polyline points="250.00,16.00 )"
              R"(500.00,182.40" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"/></svg>)");
    EXPECT_NE(render_trace_svg(moving).find("M-0.00 0.12"), std::string::npos);
}

TEST(SignatureVariant, IsTheSamePictureForTheSameSeed) {
    const auto model = model_gesture(eight_pulses).value();
    const auto image = render_variant(model, 42).value();
    EXPECT_EQ(image.png.substr(1, 3), "PNG");
    EXPECT_EQ(std::max(image.width, image.height), 600U);
    EXPECT_EQ(render_variant(model, 42).value(), image);
    EXPECT_NE(render_variant(model, 43).value().png, image.png);
}

TEST(PngWriter, WritesTheMaskAsTheAlphaOfDarkInk) {
    const auto png = encode_png({.pixels = {255}, .width = 1, .height = 1}).value();
    // Signature, then IHDR, then the IDAT's length, type and data.
    const auto idat = png.substr(8 + 25 + 8, png.size() - (8 + 25 + 12 + 12));
    unsigned char raw[3];
    uLongf length = sizeof raw;
    ASSERT_EQ(uncompress(raw, &length, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), length), "\x02\x1a\xff");
    EXPECT_FALSE(encode_png({.pixels = {1, 2, 3}, .width = 2, .height = 2}));
}

// Short strokes of many points make many tiny pulses: whatever the outcome, it comes in bounded time.
TEST(SignatureCheck, EndsOnTheLargestZigzag) {
    SignatureCapture zigzag{.surface_width = 600, .surface_height = 200, .pointer_type = "mouse"};
    double t = 0;
    for (int s = 0; s < 64; ++s) {
        SignatureStroke stroke;
        for (int i = 0; i < 125; ++i, t += 0.5) {
            stroke.points.push_back({.x = (s * 9.0) + (i % 2 == 0 ? 0 : 2), .y = i * 0.3, .t = t});
        }
        zigzag.strokes.push_back(stroke);
        t += 30;
    }
    ASSERT_FALSE(validate_capture(zigzag));
    const auto outcome = check_signable(zigzag);
    if (!outcome) {
        EXPECT_FALSE(gesture_error_message(outcome.error()).empty());
    }
}

}  // namespace
}  // namespace kova::signature
