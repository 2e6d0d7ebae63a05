#pragma once

#include <string>

namespace kova::emargement {

/// The document with the school's logo at the top of every page and its address at the bottom, the pages' own
/// drawing shrunk to fit between them. A document that cannot be stamped is logged and given back as it came.
[[nodiscard]] std::string stamp_letterhead(std::string pdf);

}  // namespace kova::emargement
