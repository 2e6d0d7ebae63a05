#include "platform/html/tree.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include <gumbo.h>

#include "platform/text.hpp"

namespace kova::html {
namespace {

constexpr std::string_view tag_name_enders = " \t\n\f\r/>";

/// The parser aborts the process on some SVG and MathML inside tables. We read neither, so `<svg>` becomes the inert
/// `<data svg>`. This goes by the bare text: a scan that told tags from scripts and values could be misled.
std::string without_foreign_content(std::string_view page) {
    std::string tamed;
    std::size_t copied = 0;
    for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at)) {
        at += page.substr(at).starts_with("</") ? 2 : 1;
        const std::string_view name = page.substr(at);
        if (text::starts_with_ignoring_ascii_case(name, "svg") || text::starts_with_ignoring_ascii_case(name, "math")) {
            tamed.append(page.substr(copied, at - copied)).append("data ");
            copied = at;
        }
    }
    tamed.append(page.substr(copied));
    return tamed;
}

/// One run of Gumbo in an arena, which spares it the recursive freeing of its tree: that recursion alone would crash
/// on a page of a million nested elements, before any check of ours could see it. The parser has no way to give up,
/// so an allocation that fails ends the process; the processes that parse here are bounded for that reason.
const GumboNode* parse_in(std::pmr::memory_resource& arena, const std::string& text, Context context) {
    GumboOptions options = kGumboDefaultOptions;
    // Nothing may unwind through the parser's frames. The parser reads some fields that it never sets (the rendering
    // mode of the document around a piece of a page, for one), and the memory it is given may hold an earlier page:
    // cleared, it leaves the tree a function of the page alone.
    options.allocator = [](void* arena, std::size_t size) noexcept {
        void* block = static_cast<std::pmr::memory_resource*>(arena)->allocate(size, alignof(std::max_align_t));
        return std::memset(block, 0, size);
    };
    options.deallocator = [](void*, void*) {};
    options.userdata = &arena;
    options.max_errors = 0;
    if (context == Context::body) options.fragment_context = GUMBO_TAG_BODY;
    return gumbo_parse_with_options(&options, text.data(), text.size())->root;
}

template <class T>
std::span<T> allocate_array(std::pmr::memory_resource& arena, std::size_t count) {
    return {std::pmr::polymorphic_allocator<T>(&arena).allocate(count), count};
}

std::string_view name_of(const GumboElement& element, std::pmr::memory_resource& arena) {
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    const std::string_view tag = text::trim_start({element.original_tag.data, element.original_tag.length}, "</>");
    const std::string_view spelling = tag.substr(0, tag.find_first_of(tag_name_enders));
    const std::span name = allocate_array<char>(arena, spelling.size());
    std::ranges::transform(spelling, name.begin(), text::to_ascii_lower);
    return {name.begin(), name.end()};
}

std::span<const Attribute> attributes_of(const GumboElement& element, std::pmr::memory_resource& arena) {
    const std::span attributes = allocate_array<Attribute>(arena, element.attributes.length);
    for (std::size_t index = 0; index < attributes.size(); ++index) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[index]);
        std::construct_at(&attributes[index], attribute->name, attribute->value);
    }
    return attributes;
}

/// Room that is not used costs nothing, whereas growing into fresh pages of memory takes as long as the parse itself.
std::shared_ptr<Tree> tree_sized_for(std::string_view page) {
    constexpr std::size_t arena_bytes_per_byte = 24;
    constexpr std::size_t largest_guess = 1 << 20;
    page = page.substr(0, largest_guess);
    auto tree = std::make_shared<Tree>((page.size() + 1) * arena_bytes_per_byte);
    tree->nodes.reserve(2 * std::ranges::count(page, '<'));
    return tree;
}

/// Lays Gumbo's tree out in document order, without comments and templates. False when it is too deep.
bool flatten(const GumboNode& root, Tree& tree) {
    struct OpenElement {
        std::size_t index;
        std::span<void*> children_left;
    };
    std::vector<OpenElement> open;

    const auto add = [&](const GumboNode& source) {
        const std::size_t index = tree.nodes.size();
        Node& node = tree.nodes.emplace_back();
        node.parent_distance = open.empty() ? 0 : static_cast<std::uint32_t>(index - open.back().index);
        node.is_element = source.type == GUMBO_NODE_ELEMENT;
        if (node.is_element) {
            const GumboElement& element = source.v.element;
            node.content = name_of(element, tree.arena);
            node.attributes = attributes_of(element, tree.arena);
            open.push_back({index, {element.children.data, element.children.length}});
            tree.depth = std::max(tree.depth, open.size());
        } else {
            node.content = source.v.text.text;
        }
    };

    add(root);
    while (!open.empty() && open.size() <= max_depth) {
        auto& [index, children_left] = open.back();
        if (children_left.empty()) {
            tree.nodes[index].descendant_count = static_cast<std::uint32_t>(tree.nodes.size() - index - 1);
            open.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children_left.front());
        children_left = children_left.subspan(1);
        if (child->type != GUMBO_NODE_COMMENT && child->type != GUMBO_NODE_TEMPLATE) add(*child);
    }
    return open.empty();
}

}  // namespace

std::string_view name_of(Refusal refusal) {
    switch (refusal) {
        case Refusal::too_deep: return "too_deep";
        case Refusal::too_costly: return "too_costly";
        case Refusal::unreadable: return "unreadable";
        case Refusal::no_reader: return "no_reader";
    }
    return {};
}

ReadTree parse_here(std::string_view text, Context context) {
    const std::string page = without_foreign_content(text);
    auto tree = tree_sized_for(text);
    const GumboNode* root = parse_in(tree->arena, page, context);
    if (!flatten(*root, *tree)) return std::unexpected(Refusal::too_deep);
    return tree;
}

}  // namespace kova::html
