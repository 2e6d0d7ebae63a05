/*
 * Answers queries on a parsed page whose nodes lie in one array in document order, with an
 * element's descendants straight after it. Subtree queries are therefore linear scans over a span,
 * and no recursion is needed. An Element is only a pointer into the nodes of the tree that its
 * Document holds, so it is usable only while that tree lives. Parsing yields no Document where
 * read_page gives no tree.
 */
#include <algorithm>
#include <utility>

#include "platform/html.hpp"
#include "platform/html/readers.hpp"
#include "platform/html/tree.hpp"

namespace kova::html {
namespace {

/// The function that reads a kind of page, without its namespaces' noise or its arguments: what an operator looks for.
std::string_view reader_name(const std::source_location& reader) {
    std::string_view name = reader.function_name();
    // Without a "(" the whole name stays. Without a space, rfind gives npos, and adding 1 wraps to
    // 0, which keeps everything: "int app::read(int)" becomes "app::read".
    name = name.substr(0, name.find('('));
    return name.substr(name.rfind(' ') + 1);
}

}  // namespace

std::string_view Element::name() const {
    return node_->content;
}

std::optional<std::string_view> Element::attribute(std::string_view name) const {
    const auto found = std::ranges::find(node_->attributes, name, &Attribute::name);
    return found != node_->attributes.end() ? std::optional(found->value) : std::nullopt;
}

std::span<const Attribute> Element::attributes() const {
    return node_->attributes;
}

std::string Element::text() const {
    std::string joined;
    for (const Node& node : node_->descendants()) {
        if (!node.is_element) joined += node.content;
    }
    return joined;
}

std::vector<std::string_view> Element::text_pieces() const {
    std::vector<std::string_view> pieces;
    for (const Node& node : node_->descendants()) {
        if (!node.is_element) pieces.push_back(node.content);
    }
    return pieces;
}

std::string Element::text_without_scripts() const {
    std::string joined;
    for (const Node& node : node_->descendants()) {
        // Only the direct parent is checked, so calling this on a script leaves out that script's
        // own text too.
        if (!node.is_element && node.parent().content != "script") joined += node.content;
    }
    return joined;
}

std::optional<std::string> Element::short_text(std::size_t max_bytes) const {
    const auto below = node_->descendants();
    // Elements count here as well as text, which bounds the walk: three empty elements with a
    // limit of 2 give nullopt.
    if (below.size() > max_bytes) return std::nullopt;
    std::string joined;
    for (const Node& node : below) {
        if (node.is_element) continue;
        // The subtraction cannot wrap, since joined never outgrows max_bytes.
        if (node.content.size() > max_bytes - joined.size()) return std::nullopt;
        joined += node.content;
    }
    return joined;
}

bool Element::contains(Element other) const {
    // An element at index 4 with 3 descendants contains 5 to 7, not itself. Both must come from
    // the same tree.
    return other.node_ > node_ && other.node_ <= node_ + node_->descendant_count;
}

std::optional<Element> Element::parent() const {
    return node_->parent_distance != 0 ? std::optional(Element(node_->parent())) : std::nullopt;
}

std::vector<Element> Element::children() const {
    std::vector<Element> elements;
    // Hops from sibling to sibling: a child with 2 descendants is passed in a step of 3.
    for (auto rest = node_->descendants(); !rest.empty(); rest = rest.subspan(rest.front().descendant_count + 1)) {
        if (rest.front().is_element) elements.push_back(Element(rest.front()));
    }
    return elements;
}

std::vector<Element> Element::select(const Selector& selector) const {
    std::vector<Element> elements;
    for (const Node& node : node_->descendants()) {
        if (node.is_element && selector.matches(Element(node))) elements.push_back(Element(node));
    }
    return elements;
}

std::optional<Element> Element::select_first(const Selector& selector) const {
    for (const Node& node : node_->descendants()) {
        if (node.is_element && selector.matches(Element(node))) return Element(node);
    }
    return std::nullopt;
}

std::optional<Document> Document::parse(std::string_view text, std::source_location reader) {
    auto tree = read_page(text, Context::document, reader_name(reader));
    return tree ? std::optional(Document(std::move(*tree))) : std::nullopt;
}

std::optional<Document> Document::parse_fragment(std::string_view text, std::source_location reader) {
    auto tree = read_page(text, Context::body, reader_name(reader));
    return tree ? std::optional(Document(std::move(*tree))) : std::nullopt;
}

Element Document::root() const {
    return Element(tree_->nodes.front());
}

std::size_t Document::depth() const {
    return tree_->depth;
}

std::string decode_html_entities(std::string_view text, std::source_location reader) {
    // Text with a "&" is read as markup, so its tags vanish too: "&lt;<b>x</b>" gives "<x".
    // Without one, tags stay as written.
    const auto fragment = text.contains('&') ? Document::parse_fragment(text, reader) : std::nullopt;
    return fragment ? fragment->root().text() : std::string(text);
}

}  // namespace kova::html
