// The scan that decides, before parsing, whether a page may be parsed: it must never count less than the parser
// builds. Each input is parsed as a whole page and as a piece of a body, and the parser's own tree is measured.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gumbo.h>

#include "platform/html/nesting.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

struct TreeSize {
    std::size_t depth = 0;
    std::size_t elements = 0;
    std::size_t attributes = 0;
};

/// Elements and templates, how deep they nest and their attributes, walked without recursion.
TreeSize measure(const GumboNode& root) {
    TreeSize size;
    std::vector<std::pair<const GumboNode*, std::size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
        const GumboElement& element = node->v.element;
        size.depth = std::max(size.depth, depth);
        ++size.elements;
        size.attributes += element.attributes.length;
        for (unsigned index = 0; index < element.children.length; ++index) {
            pending.emplace_back(static_cast<const GumboNode*>(element.children.data[index]), depth + 1);
        }
    }
    return size;
}

void check(std::string_view what, std::size_t built, std::size_t counted, kova::html::Context context) {
    if (built <= counted) return;
    std::fprintf(stderr, "the scan counted %zu %.*s where the parser built %zu (%s)\n", counted,
                 static_cast<int>(what.size()), what.data(), built,
                 context == kova::html::Context::body ? "fragment" : "document");
    std::abort();
}

void compare(const std::string& page, kova::html::Context context) {
    const kova::html::ParseCost cost = kova::html::parse_cost(page, context);
    if (cost.too_high()) return;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    if (context == kova::html::Context::body) options.fragment_context = GUMBO_TAG_BODY;
    GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
    const TreeSize built = measure(*output->root);
    gumbo_destroy_output(&options, output);
    check("levels", built.depth, cost.depth, context);
    check("elements", built.elements, cost.elements, context);
    check("attributes", built.attributes, cost.attributes, context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string page = html::without_foreign_content(fuzz::as_text(data, size));
    compare(page, html::Context::document);
    compare(page, html::Context::body);
    return 0;
}
