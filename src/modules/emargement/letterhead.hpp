#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kova::emargement {

/// What the pages of a converted sheet may draw, decoded, all pages together: a few pages of a workbook come to
/// some kilobytes, and more is a document that would take the server's memory to read.
inline constexpr std::size_t max_letterhead_content_bytes = std::size_t{16} << 20;

/// The document with the school's logo at the top of every page and its address at the bottom, the pages' own
/// drawing shrunk to fit between them. A document that cannot be stamped is logged and given back as it came; one
/// whose pages draw more than `max_letterhead_content_bytes` is refused, as no sheet.
[[nodiscard]] std::optional<std::string> stamp_letterhead(std::string pdf);

}  // namespace kova::emargement
