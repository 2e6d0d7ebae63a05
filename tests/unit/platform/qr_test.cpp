#include "platform/qr.hpp"

#include <charconv>
#include <set>
#include <string>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kova::qr {
namespace {

using testing::HasSubstr;

/// The correction level that the symbol's format bits name: 1 low, 0 medium, 3 quartile, 2 high.
int correction_level(std::string_view svg) {
    constexpr int quiet = 4;
    std::set<std::pair<int, int>> dark;
    // Each dark module is "M{x},{y}h1v1h-1z".
    for (auto at = svg.find('M'); at != std::string_view::npos; at = svg.find('M', at + 1)) {
        int x = 0;
        int y = 0;
        const char* end = svg.data() + svg.size();
        const auto [comma, x_error] = std::from_chars(svg.data() + at + 1, end, x);
        if (x_error != std::errc{} || comma == end || *comma != ',') continue;
        if (std::from_chars(comma + 1, end, y).ec == std::errc{}) dark.emplace(x, y);
    }
    const auto bit = [&](int x, int y) { return dark.contains({x + quiet, y + quiet}) ? 1 : 0; };
    int bits = 0;
    for (int i = 0; i <= 5; ++i) bits |= bit(8, i) << i;
    bits |= bit(8, 7) << 6 | bit(8, 8) << 7 | bit(7, 8) << 8;
    for (int i = 9; i <= 14; ++i) bits |= bit(14 - i, 8) << i;
    constexpr int format_mask = 0x5412;
    return ((bits ^ format_mask) >> 13) & 3;
}

TEST(QrCodes, AreDrawnAtLeastAsWideAsAskedWithTheirQuietZone) {
    // 45 bytes need version 4 at medium correction: 33 modules, and 41 with the quiet zone, of 6 pixels each.
    const auto svg = svg_of("KOVAPAIR:0b4c7a53-4a5e-4f0e-9d3b-2f3c9f1e2a77", 240);
    ASSERT_TRUE(svg);
    EXPECT_THAT(*svg, HasSubstr(R"(viewBox="0 0 41 41" width="246" height="246")"));
    EXPECT_THAT(*svg, HasSubstr("M4,4h1v1h-1z"));  // the corner of a finder pattern, inside the quiet zone
    // Version 4 would hold these 45 bytes at quartile correction too.
    EXPECT_EQ(correction_level(*svg), 0);
    EXPECT_THAT(*svg_of("a", 10), HasSubstr(R"(width="29")"));
    EXPECT_EQ(svg_of(std::string(4000, 'a'), 240), std::nullopt);
}

}  // namespace
}  // namespace kova::qr
