/*
 * Checks how glyphs placed on a page become text: page_text groups them into lines by height, and
 * join_line_spans decides from the horizontal gaps what stands between two spans of a line.
 */
#include "core/emargement/sheet_lines.hpp"

#include <gmock/gmock.h>

namespace kova::emargement {
namespace {

pdf::Glyph at(std::string text, double x, double y, double width = 5) {
    return {std::move(text), x, y, width};
}

TEST(SheetLines, GlyphsJoinTheLowestLineWithinFourUnits) {
    // Higher lines come first. In the fifth page, c at 99 is within four units of both 100 and 95
    // and joins the lower line, giving "bc".
    const std::vector<std::pair<std::vector<pdf::Glyph>, std::string>> pages = {
        {{at("a", 0, 100), at("b", 5, 103)}, "ab"},
        {{at("a", 0, 100), at("b", 5, 104)}, "ab"},
        {{at("a", 0, 100), at("b", 5, 104.25)}, "b\na"},
        {{at("a", 0, 100), at("b", 5, 104), at("c", 10, 97)}, "abc"},
        {{at("a", 0, 100), at("b", 0, 95), at("c", 5, 99)}, "a\nbc"},
        {{at("low", 0, 500), at("high", 0, 700)}, "high\nlow"},
        {{at("x", 0, 500), at(" ", 0, 600), at(" ", 8, 600)}, "x"},
    };
    for (const auto& [glyphs, text] : pages) EXPECT_EQ(page_text(glyphs), text);
    EXPECT_EQ(page_text({}), std::nullopt);
    EXPECT_EQ(page_text(std::vector{at(" ", 0, 0)}), std::nullopt);
}

TEST(SheetLines, GapsBecomeTabsOrBlanks) {
    // The gap runs from the end of one glyph to the start of the next. After a width of 5, b at 9
    // leaves 4 and gets a blank, b at 8 leaves 3 and gets none; after a width of 1, even 1.3 is a
    // blank.
    const std::pair<std::vector<pdf::Glyph>, std::string_view> lines[] = {
        {{at("b", 30, 0), at("a", 5, 0)}, "a\tb"},
        {{at("a", 0, 0), at("b", 9, 0)}, "a b"},
        {{at("a", 0, 0), at("b", 8, 0)}, "ab"},
        {{at("a", 0, 0, 1), at("b", 2.3, 0)}, "a b"},
        {{at("a", 0, 0, 1), at("b", 6.1, 0)}, "a\tb"},
        {{at("a", 0, 0, std::nan("")), at("b", 3.3, 0)}, "ab"},
        {{at("first", 0, 0), at("second", 0, 0)}, "firstsecond"},
    };
    for (const auto& [spans, text] : lines) EXPECT_EQ(join_line_spans(spans), text);
}

}  // namespace
}  // namespace kova::emargement
