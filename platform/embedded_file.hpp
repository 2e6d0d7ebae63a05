#pragma once

#include <string_view>

namespace kova {

/// A file that the build has compiled into the program (see cmake/embed.cmake).
struct EmbeddedFile {
    /// Relative to the embedded folder, with forward slashes.
    std::string_view name;
    std::string_view bytes;
};

}  // namespace kova
