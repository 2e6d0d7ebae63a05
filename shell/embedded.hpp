#pragma once

#include <span>

#include "platform/embedded_file.hpp"

namespace kova::shell {

/// The scripts of page/, which the main window runs in every page.
[[nodiscard]] std::span<const EmbeddedFile> embedded_page_scripts();

}  // namespace kova::shell
