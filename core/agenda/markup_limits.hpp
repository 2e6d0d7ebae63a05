#pragma once

#include <cstddef>

namespace kova::agenda {

/// The agenda's parsers look below every row and cell, so their work grows with the depth of a page as well as with its
/// size. The portal's tables go a few dozen elements deep.
constexpr std::size_t max_markup_depth = 256;

}  // namespace kova::agenda
