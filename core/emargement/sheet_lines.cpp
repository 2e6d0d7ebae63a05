/*
 * Turns the glyphs of a page, each with a position and a width, into lines of text. `page_text`
 * gathers them by height in an ordered map, then walks it backwards so that greater heights come
 * first. Each gathered line goes to `join_line_spans`, which sorts it by abscissa and chooses the
 * separators from the gaps. Lines left blank are dropped, and a page with no other lines gives
 * nothing.
 */
#include "core/emargement/sheet_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ranges>

#include "platform/text.hpp"

namespace kova::emargement {
namespace {

using LineKey = std::int64_t;

// Heights become whole thousandths, so the reach of 4000 below stands for 4 units.
constexpr double key_units = 1000;
// A line gathers the glyphs up to 4 units above or below its first one.
constexpr LineKey line_reach = 4000;
// Both gap limits are multiples of the width of the glyph on the left.
constexpr double column_gap = 2.5;
constexpr double word_gap = 0.6;
constexpr double min_gap_width = 2.0;

// Cuts towards zero: 700.1239 gives 700123. NaN shares key 0, and heights out of range stop at the
// limits, because converting them to an integer would be undefined.
LineKey line_key(double y) {
    if (std::isnan(y)) return 0;
    const double scaled = std::trunc(y * key_units);
    constexpr auto low = std::numeric_limits<LineKey>::min();
    constexpr auto high = std::numeric_limits<LineKey>::max();
    if (scaled <= static_cast<double>(low)) return low;
    // As a double, the upper limit rounds up to 2^63, which no longer fits the integer, hence ">="
    // and not ">".
    if (scaled >= static_cast<double>(high)) return high;
    return static_cast<LineKey>(scaled);
}

// Keys may already sit at the limits, where a plain sum would overflow.
LineKey saturating_add(LineKey key, LineKey delta) {
    LineKey sum = 0;
    if (__builtin_add_overflow(key, delta, &sum))
        return delta > 0 ? std::numeric_limits<LineKey>::max() : std::numeric_limits<LineKey>::min();
    return sum;
}

}  // namespace

std::string join_line_spans(std::vector<pdf::Glyph> spans) {
    // The total order stays valid even with NaN positions, and the stable sort keeps glyphs at the
    // same abscissa in the order given.
    std::ranges::stable_sort(spans,
                             [](const pdf::Glyph& a, const pdf::Glyph& b) { return std::strong_order(a.x, b.x) < 0; });
    std::string line;
    const pdf::Glyph* previous = nullptr;
    for (const pdf::Glyph& span : spans) {
        if (previous != nullptr) {
            // Overlapping glyphs give a negative gap and get no separator. After a glyph at 10
            // that is 5 wide, one at 18.5 leaves 3.5, above 3, so a blank; one at 28 leaves 13,
            // above 12.5, so a TAB.
            const double gap = span.x - (previous->x + previous->width);
            const double width = std::isnan(previous->width) ? min_gap_width : std::max(previous->width, min_gap_width);
            if (gap > column_gap * width) {
                line += '\t';
            } else if (gap > word_gap * width) {
                line += ' ';
            }
        }
        line += span.text;
        previous = &span;
    }
    return line;
}

std::optional<std::string> page_text(std::span<const pdf::Glyph> glyphs) {
    std::map<LineKey, std::vector<pdf::Glyph>> lines;
    for (const pdf::Glyph& glyph : glyphs) {
        const LineKey key = line_key(glyph.y);
        // The lowest line within reach, not the nearest.
        auto line = lines.lower_bound(saturating_add(key, -line_reach));
        // A line keeps the key of its first glyph, so it cannot drift: after 100, a glyph at 103.5
        // joins it, but one at 107 opens a new line.
        if (line == lines.end() || line->first > saturating_add(key, line_reach)) line = lines.try_emplace(key).first;
        line->second.push_back(glyph);
    }
    std::vector<std::string> kept;
    for (auto& line : std::ranges::reverse_view(lines)) {
        std::string joined = join_line_spans(std::move(line.second));
        if (!text::is_blank(joined)) kept.push_back(std::move(joined));
    }
    if (kept.empty()) return std::nullopt;
    return text::join(kept, "\n");
}

}  // namespace kova::emargement
