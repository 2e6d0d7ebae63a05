#include "platform/qr.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kova::qr {
namespace {

using testing::HasSubstr;

TEST(QrCodes, AreDrawnAtLeastAsWideAsAskedWithTheirQuietZone) {
    // 45 bytes need version 4 at medium correction: 33 modules, and 41 with the quiet zone, of 6 pixels each.
    const auto svg = svg_of("KOVAPAIR:0b4c7a53-4a5e-4f0e-9d3b-2f3c9f1e2a77", 240);
    ASSERT_TRUE(svg);
    EXPECT_THAT(*svg, HasSubstr(R"(viewBox="0 0 41 41" width="246" height="246")"));
    EXPECT_THAT(*svg, HasSubstr("M4,4h1v1h-1z"));  // the corner of a finder pattern, inside the quiet zone
    EXPECT_THAT(*svg_of("a", 10), HasSubstr(R"(width="29")"));
    EXPECT_EQ(svg_of(std::string(4000, 'a'), 240), std::nullopt);
}

}  // namespace
}  // namespace kova::qr
