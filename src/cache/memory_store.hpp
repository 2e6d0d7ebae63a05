#pragma once

#include <memory>

#include "cache/store.hpp"
#include "platform/time.hpp"

namespace kova {

/// An empty store inside the process, which frees expired entries as it goes. One key may name a text and a collection
/// of each kind at once. `clock` must outlive it.
[[nodiscard]] std::unique_ptr<Store> make_memory_store(const Clock& clock);

}  // namespace kova
