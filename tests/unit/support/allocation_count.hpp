#pragma once

#include <cstddef>

namespace kova {

/// How many blocks `operator new` has handed out on the calling thread since it began. The test program replaces
/// the global `operator new` for this, as freed_blocks.hpp tells.
[[nodiscard]] std::size_t allocations_on_this_thread();

}  // namespace kova
