// What a page reader answers the server: the server lays a tree out of it, whatever a reader that went wrong may send.
// An input that starts with an even byte is such an answer; one that starts with an odd byte is a page, whose answer
// must give back the very tree that parsing it here gives.
#include <cstdint>
#include <cstdlib>
#include <ranges>
#include <string>

#include "platform/html/readers.hpp"
#include "platform/html/tree.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

using kova::html::Node;
using kova::html::Tree;

/// Every view of every node, read through, as the walks of an element would.
void walk(const Tree& tree) {
    std::size_t bytes = 0;
    for (const Node& node : tree.nodes) {
        bytes += node.content.size() + node.parent().content.size();
        for (const Node& below : node.descendants()) bytes += below.is_element ? 1 : 0;
        for (const auto& [name, value] : node.attributes) bytes += name.size() + value.size();
    }
    if (bytes == SIZE_MAX) std::abort();
}

bool same(const Node& left, const Node& right) {
    return left.is_element == right.is_element && left.content == right.content &&
           left.descendant_count == right.descendant_count && left.parent_distance == right.parent_distance &&
           std::ranges::equal(left.attributes, right.attributes, [](const auto& one, const auto& other) {
               return one.name == other.name && one.value == other.value;
           });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    if (size == 0) return 0;
    const std::string_view rest = fuzz::as_text(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        if (const auto tree = html::tree_from(std::string(rest))) walk(**tree);
        return 0;
    }
    const auto context = data[0] & 2 ? html::Context::body : html::Context::document;
    const auto here = html::parse_here(rest, context);
    const auto received = html::tree_from(html::answer_for(here, rest.size()));
    if (here.has_value() != received.has_value()) std::abort();
    if (!here) return 0;
    const Tree& parsed = **here;
    const Tree& laid_out = **received;
    if (parsed.depth != laid_out.depth || !std::ranges::equal(parsed.nodes, laid_out.nodes, same)) std::abort();
    walk(laid_out);
    return 0;
}
