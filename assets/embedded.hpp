#pragma once

#include <span>

#include "platform/embedded_file.hpp"

namespace kova {

/// The files that the build makes from this folder: "sheet_template.xlsx", "header.rgb.zz" and "footer.rgb.zz".
[[nodiscard]] std::span<const EmbeddedFile> embedded_assets();

}  // namespace kova
