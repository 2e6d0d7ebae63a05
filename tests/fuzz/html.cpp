// Pages of the portal, the hub and Moodle, read into a tree and searched.
#include "platform/html.hpp"

#include <cstdint>
#include <tuple>

#include "tests/fuzz/fuzz_input.hpp"

namespace {

// The selectors are built once, at the first call. Between them they use a descendant and a child
// step, a list of alternatives, an id, a class, and attribute tests for a substring and for an
// exact value. Cells matched by the first need not have an `href`, so asking for a missing
// attribute is covered too.
void walk(const kova::html::Document& document) {
    static const kova::html::Selector selectors[] = {kova::html::Selector("table tr > td"),
                                                     kova::html::Selector(R"(form[action*="login"], #fm1 input.x)"),
                                                     kova::html::Selector("[href=a]")};
    for (const auto& selector : selectors) {
        for (const kova::html::Element element : document.select(selector)) {
            std::ignore = element.text_without_scripts();
            std::ignore = element.attribute("href");
            std::ignore = element.parent();
        }
    }
    std::ignore = document.root().text();
    std::ignore = document.depth();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view page = fuzz::as_text(data, size);
    std::ignore = html::decode_html_entities(page);
    // The same bytes are read as a whole page and as a fragment; either reading may give nothing,
    // and its walk is then skipped.
    if (const auto document = html::Document::parse(page)) walk(*document);
    if (const auto fragment = html::Document::parse_fragment(page)) walk(*fragment);
    return 0;
}
