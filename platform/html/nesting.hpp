#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kova::html {

inline constexpr std::size_t max_depth = 2048;
/// Steps that a page may cost the parser beyond reading its text once: a few nanoseconds each. A page of the school
/// takes some tens of thousands, and the largest grade report that a student can post two million.
inline constexpr std::size_t max_work = std::size_t{32} << 20;
inline constexpr std::string_view tag_name_enders = " \t\n\f\r/>";

/// Whether the text is a whole page, or a piece of a page's body.
enum class Context : std::uint8_t { document, body };

/// What parsing a page would cost, by a quick scan that reads the page as the parser's tokenizer does and follows its
/// tree builder far enough not to count less than the parser: how deep its open elements would go, how many steps it
/// would take through them, through its formatting elements and through attributes, and how many elements and
/// attributes it would make, copies included. Counting stops once the depth or the work passes its limit.
struct ParseCost {
    std::size_t depth = 0;
    std::size_t work = 0;
    std::size_t elements = 0;
    std::size_t attributes = 0;
    /// Markup that the scan cannot follow without parsing, such as a frameset after a field whose type is written
    /// with a character reference. No page of a browser's kind has it.
    bool unforeseen = false;

    [[nodiscard]] bool too_high() const { return depth > max_depth || work > max_work || unforeseen; }
};

/// The cost of parsing `page` as it is handed to the parser, that is after `without_foreign_content`.
[[nodiscard]] ParseCost parse_cost(std::string_view page, Context context = Context::document);

/// The parser aborts the process on some SVG and MathML inside tables. We read neither, so `<svg>` becomes the inert
/// `<data svg>`. This goes by the bare text: a scan that told tags from scripts and values could be misled.
[[nodiscard]] std::string without_foreign_content(std::string_view page);

}  // namespace kova::html
