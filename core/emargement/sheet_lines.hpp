#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/pdf.hpp"

namespace kova::emargement {

/// A page's text as the sheet reader wants it: one line for each printed line, from the top down, with a TAB across a
/// column gap and a blank across a word gap. Glyphs within 4 units of height share a line. Empty without any text.
[[nodiscard]] std::optional<std::string> page_text(std::span<const pdf::Glyph> glyphs);

/// The glyphs of one line, left to right.
[[nodiscard]] std::string join_line_spans(std::vector<pdf::Glyph> spans);

}  // namespace kova::emargement
