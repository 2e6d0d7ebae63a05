#include "core/signature/deal.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "support/pulse_gestures.hpp"

namespace kova::signature {
namespace {

TEST(CaptureDeal, SpreadsTheCapturesInBatchesWithoutRepeatingANeighbour) {
    EXPECT_EQ(deal_captures(9, 0, 3), (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_EQ(deal_captures(9, 1, 2), (std::vector<std::size_t>{0, 0}));

    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        const auto pairs = deal_captures(seed, 2, 5);
        ASSERT_EQ(pairs.size(), 5U);
        for (std::size_t i = 1; i < pairs.size(); ++i) EXPECT_NE(pairs[i], pairs[i - 1]) << seed;

        const auto ten = deal_captures(seed, 3, 10);
        EXPECT_TRUE(std::ranges::equal(deal_captures(seed, 3, 3), std::span(ten).first(3))) << seed;
        for (std::size_t batch = 0; batch < 9; batch += 3) {
            auto drawn = std::vector(ten.begin() + batch, ten.begin() + batch + 3);
            std::ranges::sort(drawn);
            EXPECT_EQ(drawn, (std::vector<std::size_t>{0, 1, 2})) << seed;
        }
    }
}

TEST(VariantSeed, DependsOnTheStudentTheWeekAndTheSlot) {
    const auto seed = variant_seed("42", "20260309", 0);
    EXPECT_EQ(variant_seed("42", "20260309", 0), seed);
    EXPECT_NE(variant_seed("42", "20260309", 1), seed);
    EXPECT_NE(variant_seed("42", "20260316", 0), seed);
    EXPECT_NE(variant_seed("43", "20260309", 0), seed);
    EXPECT_NE(variant_seed("4", "220260309", 0), seed);
}

TEST(SignedWeek, IsTheSameBytesOnOneThreadOrMany) {
    const std::vector captures = {pulse_signature(6, 0.15), pulse_signature(7, 0.14)};
    const auto many = draw_signatures(captures, "42", "20260309", 4).value();
    EXPECT_EQ(many.gestures, 2U);
    ASSERT_EQ(many.images.size(), 4U);
    const auto one = draw_signatures(captures, "42", "20260309", 4, 1).value();
    EXPECT_EQ(one.images, many.images);
    EXPECT_EQ(draw_signatures(captures, "42", "20260309", 2, 1).value().images,
              std::vector(many.images.begin(), many.images.begin() + 2));
    EXPECT_NE(draw_signatures(captures, "42", "20260316", 1).value().images[0], many.images[0]);

    EXPECT_EQ(draw_signatures({}, "42", "20260309", 4).error(), GestureError{NoCaptureError{}});
    auto refused = captures;
    refused[1].version = 2;
    EXPECT_EQ(draw_signatures(refused, "42", "20260309", 4).error(), GestureError{AnalysisError{0}});
}

}  // namespace
}  // namespace kova::signature
