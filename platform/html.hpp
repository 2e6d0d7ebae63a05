#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Web pages, read into the tree that a browser would build. Nothing here changes once made, so threads may share it.
namespace kova::html {

struct Node;
struct Tree;
class Element;

struct Attribute {
    /// In lower case.
    std::string_view name;
    std::string_view value;
};

/// A compiled CSS selector; keep it in a static. It may use `tag`, `#id`, `.class`, `[name]`, `[name=value]` and
/// `[name*=value]`, joined by blanks, ">" and ",". Any other text is a bug, and throws `std::invalid_argument`.
class Selector {
public:
    explicit Selector(std::string_view text);

    [[nodiscard]] bool matches(Element element) const;

private:
    struct Condition {
        enum class Test : std::uint8_t { present, equals, contains, has_word };

        std::string attribute;
        Test test = Test::present;
        std::string value;

        [[nodiscard]] bool holds_for(Element element) const;
    };

    struct Step {
        /// Empty for any element.
        std::string tag;
        std::vector<Condition> conditions;
        /// Whether the step before must match the parent, rather than any ancestor.
        bool is_child = false;
    };

    using Chain = std::vector<Step>;
    class Parser;

    static bool matches(const Chain& chain, std::size_t last_step, Element element);

    std::vector<Chain> alternatives_;
};

/// An element of a `Document`. Like the views it gives out, it is valid for as long as that document, which may move.
class Element {
public:
    /// In lower case.
    [[nodiscard]] std::string_view name() const;
    /// The decoded value of an attribute, whose name must be given in lower case.
    [[nodiscard]] std::optional<std::string_view> attribute(std::string_view name) const;
    [[nodiscard]] std::span<const Attribute> attributes() const;

    /// All the text below the element, scripts included, joined as it stands.
    [[nodiscard]] std::string text() const;
    /// The same, one piece for each text node.
    [[nodiscard]] std::vector<std::string_view> text_pieces() const;
    [[nodiscard]] std::string text_without_scripts() const;
    /// The same as `text()`, but only for a short text: empty when it holds more than `max_bytes`, or when more than
    /// `max_bytes` nodes lie below the element. Its cost does not grow with what lies below.
    [[nodiscard]] std::optional<std::string> short_text(std::size_t max_bytes) const;

    /// Whether `other` lies below this element.
    [[nodiscard]] bool contains(Element other) const;

    [[nodiscard]] std::optional<Element> parent() const;
    [[nodiscard]] std::vector<Element> children() const;

    /// The matching elements below this one, in document order.
    [[nodiscard]] std::vector<Element> select(const Selector& selector) const;
    [[nodiscard]] std::optional<Element> select_first(const Selector& selector) const;

    /// Document order.
    auto operator<=>(const Element&) const = default;

private:
    friend class Document;

    explicit Element(const Node& node) : node_(&node) {}

    const Node* node_;
};

class Document {
public:
    /// However untidy, UTF-8 text gives a document. Only a page is refused that is nested thousands deep or takes
    /// absurd amounts of memory or time; that is logged once for each function that reads that kind of page, which
    /// `reader` names. SVG and MathML are not understood: each reads as a "data" element. Any thread may parse.
    [[nodiscard]] static std::optional<Document> parse(std::string_view text,
                                                       std::source_location reader = std::source_location::current());
    /// The same for a piece of a page's body, whose nodes become the children of the root.
    [[nodiscard]] static std::optional<Document> parse_fragment(
        std::string_view text, std::source_location reader = std::source_location::current());

    /// The "html" element.
    [[nodiscard]] Element root() const;
    /// How deep its elements nest, and so how many times a reader that looks below every match may meet one node.
    [[nodiscard]] std::size_t depth() const;

    [[nodiscard]] std::vector<Element> select(const Selector& selector) const { return root().select(selector); }
    [[nodiscard]] std::optional<Element> select_first(const Selector& selector) const {
        return root().select_first(selector);
    }

private:
    explicit Document(std::shared_ptr<const Tree> tree) : tree_(std::move(tree)) {}

    std::shared_ptr<const Tree> tree_;
};

/// `text` with its character references decoded, which also drops its tags. Without an "&" it stays as it is.
[[nodiscard]] std::string decode_html_entities(std::string_view text,
                                               std::source_location reader = std::source_location::current());

/// Markup is parsed in children of this program, under limits of time and memory, except in a process that is already
/// under such limits itself: such a process calls this first, and from then on parses in place.
void read_pages_in_this_bounded_process();

}  // namespace kova::html
