#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova::pdf {

/// One glyph shown on a page, where it stands in the page's own space, y upwards.
struct Glyph {
    std::string text;
    double x = 0;
    double y = 0;
    /// How far the glyph moves the pen along x.
    double width = 0;
};

/// The glyphs of page 1, in the order the page shows them. Empty when the document cannot be read, has no page 1, or
/// is locked by a password. Meant for a child process: a hostile document may take any time or memory.
[[nodiscard]] std::optional<std::vector<Glyph>> first_page_glyphs(std::string_view document);

}  // namespace kova::pdf
