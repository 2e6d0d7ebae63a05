#include "platform/templates.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

namespace kova::templates {
namespace {

std::expected<std::string, std::string> render(const std::vector<EmbeddedFile>& files, const Values& values = {}) {
    return Library(files).render("page.html", values);
}

TEST(Templates, EscapeValuesButNotTheirOwnText) {
    EXPECT_EQ(render({{"page.html", "<p title='{{name}}'>&amp;</p>"}}, {{"name", R"(é"&'<>{{name}})"}}).value(),
              "<p title='é&#34;&#38;&#39;&#60;&#62;{{name}}'>&amp;</p>");
}

TEST(Templates, SkipSectionsOfEmptyValues) {
    const std::pair<Value, std::string_view> cases[] = {
        {{"x", "text"}, "yes"},
        {{"x", ""}, "no"},
        {{"x", true}, "yes"},
        {{"x", false}, "no"},
        {{"x", 0}, "yes"},
        {{"x", std::vector<Values>(2)}, "yesyes"},
        {{"x", std::vector<Values>()}, "no"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(render({{"page.html", "{{#x}}yes{{/x}}{{^x}}no{{/x}}"}}, {value}).value(), expected);
    }
}

TEST(Templates, FillIncludedMarkupButNotStyles) {
    const std::vector<EmbeddedFile> files = {
        {"page.html", "{{#rows}}{{> frame/row.html}}{{/rows}}<style>{{> page.css}}</style>"},
        {"frame/row.html", "<li>{{hour}}{{unit}}</li>\n"},
        {"page.css", "a>b{{unit}}"},
    };
    const std::vector<Values> rows = {{{"hour", 8}}, {{"hour", 9}}};
    EXPECT_EQ(render(files, {{"rows", rows}, {"unit", "h"}}).value(),
              "<li>8h</li><li>9h</li><style>a>b{{unit}}</style>");
}

TEST(Templates, WriteEachImportedModuleOnceBeforeItsUsers) {
    const std::vector<EmbeddedFile> files = {
        {"page.html", "{{> page/main.js}}"},
        {"page/main.js", "import { grid } from './grid.js';\nimport {\n  dom,\n} from '../lib/dom.js';\nmain();\n"},
        {"page/grid.js", "import { dom } from '../lib/dom.js';\nexport const grid = 'g';\n"},
        {"lib/dom.js", "export const dom = 'd';\n"},
    };
    EXPECT_EQ(render(files).value(), "export const dom = 'd';\nexport const grid = 'g';\nmain();\n");
}

TEST(Templates, ReportMistakes) {
    EXPECT_EQ(render({{"page.html", "{{nonse}}"}}, {{"nonce", "n"}}).error(), "page.html: no value for nonse");
    EXPECT_EQ(render({{"other.html", ""}}).error(), "no template page.html");
    EXPECT_THROW(std::ignore = render({{"page.html", "{{#open}}"}}), std::invalid_argument);
    EXPECT_THROW(std::ignore = render({{"page.html", "{{> missing.js}}"}}), std::invalid_argument);
}

}  // namespace
}  // namespace kova::templates
