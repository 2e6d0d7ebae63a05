#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <string_view>
#include <vector>

#include "platform/html.hpp"
#include "platform/html/nesting.hpp"

namespace kova::html {

/// An element or a text. Nodes lie in document order, so that any walk below one is a plain loop over those after it.
struct Node {
    /// An element's name, or the text.
    std::string_view content;
    std::span<const Attribute> attributes;
    std::uint32_t descendant_count = 0;
    /// How many nodes back the parent lies; 0 for the root.
    std::uint32_t parent_distance = 0;
    bool is_element = false;

    [[nodiscard]] std::span<const Node> descendants() const { return {this + 1, descendant_count}; }
    [[nodiscard]] const Node& parent() const { return *(this - parent_distance); }
};

struct Tree {
    explicit Tree(std::size_t first_block_bytes) : arena(first_block_bytes) {}

    /// Holds everything that the nodes point to.
    std::pmr::monotonic_buffer_resource arena;
    std::vector<Node> nodes;
    std::size_t depth = 0;
};

/// Null when the page is refused.
[[nodiscard]] std::shared_ptr<const Tree> build_tree(std::string_view text, Context context);

}  // namespace kova::html
