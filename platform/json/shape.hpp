#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/json/record.hpp"

namespace kova::json {

/// What the reader and the writer need to know of a record, free of its type.
struct Shape {
    std::string_view name;
    KeyOrder order;
    std::span<const Key> keys;
    /// The indices of `keys`, sorted by name.
    std::span<const std::size_t> ascending;
};

/// The reader keeps one bit per member.
inline constexpr std::size_t max_members = 64;

}  // namespace kova::json
