#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/html/tree.hpp"

namespace kova {

/// `inside`, below more elements than a page may nest: the readers refuse it, as they would a contrived page.
inline std::string nested_too_deep(std::string_view inside) {
    std::string page;
    for (std::size_t level = 0; level < 2 * html::max_depth; ++level) page += "<div>";
    return page.append(inside);
}

}  // namespace kova
