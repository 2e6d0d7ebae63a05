#include "platform/html/tree.hpp"

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <ctime>
#include <string>

#include <gumbo.h>

#include "platform/html/nesting.hpp"
#include "platform/text.hpp"

namespace kova::html {
namespace {

using namespace std::chrono_literals;

// The largest pages of the school take a few megabytes, and the parser a few times that. The largest grade report
// that a student can post, 5 MB of rows nested 2,000 deep, takes 94 MiB.
constexpr std::size_t max_memory = std::size_t{256} << 20;
// The scan before parsing bounds the parser's work, whatever the build and the machine; the clock only guards against
// markup that the scan does not foresee. The largest grade report takes half a second of it, and little more than a
// second under the thread sanitizer on a busy machine.
constexpr auto max_processor_time = 30s;
constexpr std::size_t allocations_between_clock_reads = 4096;

std::chrono::nanoseconds thread_processor_time() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

/// One run of Gumbo in an arena, which spares it the recursive freeing of its tree.
///
/// Markup can be contrived to multiply its nodes, which the scan counts but does not limit. Gumbo has no way to give
/// up, but it allocates for every node and owns nothing outside the arena, so the allocator can jump out of it.
class BoundedParse {
public:
    explicit BoundedParse(std::pmr::memory_resource& arena) : arena_(arena) {}

    /// The root element; null when the parse was abandoned.
    const GumboNode* run(const std::string& text, Context context) {
        GumboOptions options = kGumboDefaultOptions;
        options.allocator = [](void* self, std::size_t size) {
            return static_cast<BoundedParse*>(self)->allocate(size);
        };
        options.deallocator = [](void*, void*) {};
        options.userdata = this;
        options.max_errors = 0;
        if (context == Context::body) options.fragment_context = GUMBO_TAG_BODY;

        if (setjmp(way_out_) != 0) return nullptr;
        return gumbo_parse_with_options(&options, text.data(), text.size())->root;
    }

private:
    void* allocate(std::size_t size) {
        bytes_ += size;
        const bool too_slow =
            ++allocations_ % allocations_between_clock_reads == 0 && thread_processor_time() > deadline_;
        if (too_slow || bytes_ > max_memory) std::longjmp(way_out_, 1);
        return arena_.allocate(size, alignof(GumboNode));
    }

    std::pmr::memory_resource& arena_;
    std::chrono::nanoseconds deadline_ = thread_processor_time() + max_processor_time;
    std::size_t bytes_ = 0;
    std::size_t allocations_ = 0;
    std::jmp_buf way_out_{};
};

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

std::shared_ptr<const Tree> build_tree(std::string_view text, Context context) {
    const std::string page = without_foreign_content(text);
    if (parse_cost(page, context).too_high()) return nullptr;
    auto tree = tree_sized_for(text);
    const GumboNode* root = BoundedParse(tree->arena).run(page, context);
    return root != nullptr && flatten(*root, *tree) ? tree : nullptr;
}

}  // namespace kova::html
