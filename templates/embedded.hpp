#pragma once

#include <span>

#include "platform/embedded_file.hpp"

namespace kova {

/// The markup, scripts and styles of this folder.
[[nodiscard]] std::span<const EmbeddedFile> embedded_templates();

}  // namespace kova
