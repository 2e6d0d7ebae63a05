#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html.hpp"

namespace kova::html {

/// KOVA walks its trees in loops that assume no deeper nesting than this; a deeper page is refused.
inline constexpr std::size_t max_depth = 2048;

/// Whether the text is a whole page, or a piece of a page's body.
enum class Context : std::uint8_t { document, body };

/// Why a page was not read.
enum class Refusal : std::uint8_t {
    too_deep,
    /// It took its reader past its processor time or its memory.
    too_costly,
    /// Its reader crashed or answered nonsense.
    unreadable,
    /// No reader could be started: the page is not to blame.
    no_reader,
};

/// For the log.
[[nodiscard]] std::string_view name_of(Refusal refusal);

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
    Tree() = default;
    explicit Tree(std::size_t first_block_bytes) : arena(first_block_bytes) {}

    /// Holds what the nodes point to when the page was parsed here.
    std::pmr::monotonic_buffer_resource arena;
    /// Holds it when the tree came from a reader: its answer, and the attributes that point into it.
    std::string received;
    std::vector<Attribute> received_attributes;
    std::vector<Node> nodes;
    std::size_t depth = 0;
};

using ReadTree = std::expected<std::shared_ptr<const Tree>, Refusal>;

/// Parses `text` in this process, which takes as long and as much memory as its markup makes the parser spend: only
/// for a process whose processor time and memory are already bounded. Refuses a page that is too deep.
[[nodiscard]] ReadTree parse_here(std::string_view text, Context context);

}  // namespace kova::html
