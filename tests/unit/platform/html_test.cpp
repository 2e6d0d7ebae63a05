#include "platform/html.hpp"

#include <stdexcept>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "platform/html/nesting.hpp"

namespace kova::html {
namespace {

using testing::ElementsAre;
using namespace std::string_view_literals;

std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    while (times-- > 0) text += piece;
    return text;
}

TEST(Html, SelectsInDocumentOrder) {
    const auto page = Document::parse(R"(
        <FORM ID=a action="/cas/login?x"><input id=b type=HIDDEN name=""><input id=c type=text></form>
        <div id=d><p id=e class="value wide"><span id=f class=content><b id=g class=value></b></span></p>
        <O:Tag id=h class=values></o:tag></div><template><p id=i></template><!-- <p id=j> -->)");
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"(#h, form[action*="login"], form)", "ah"},
        {"input[type=hidden]", "b"},
        {"[name]", "b"},
        {"#A", ""},
        {"p", "e"},
        {"#d .value", "eg"},
        {"#d > .value", "e"},
        {"#e>.value, #e > .content > .value", "g"},
        {"body > div b.value", "g"},
    };
    for (const auto& [selector, ids] : cases) {
        std::string found;
        for (const Element element : page->select(Selector(selector))) found += element.attribute("id").value();
        EXPECT_EQ(found, ids) << selector;
    }
    EXPECT_EQ(page->select_first(Selector(".values"))->name(), "o:tag");
}

TEST(Html, GivesShortTextsOnlyAndTellsWhatLiesBelow) {
    const auto page = Document::parse("<p id=a>ab<b>cd</b></p><p id=b><i></i><i></i><i></i>x</p><p id=c></p>");
    const auto paragraphs = page->select(Selector("p"));
    EXPECT_EQ(paragraphs[0].short_text(4), "abcd");
    EXPECT_EQ(paragraphs[0].short_text(3), std::nullopt);
    EXPECT_EQ(paragraphs[1].short_text(3), std::nullopt);
    EXPECT_EQ(paragraphs[2].short_text(0), "");

    const auto bold = page->select_first(Selector("b")).value();
    EXPECT_TRUE(paragraphs[0].contains(bold));
    EXPECT_FALSE(paragraphs[1].contains(bold));
    EXPECT_FALSE(bold.contains(bold));
}

TEST(Html, RefusesSelectorsThatItCannotHonour) {
    for (const auto* text : {"", "a,", "a >", "> a", "a + b", "a:hover", "a[b^=c]", "a[b=\"c]", "#"}) {
        EXPECT_THROW(Selector{text}, std::invalid_argument) << text;
    }
}

TEST(Html, BuildsTheTreeOfABrowserFromUntidyTables) {
    const auto page = Document::parse(
        "<table><tr><td title='a&amp;b' nowrap>R&eacute;<b>seau<td><table><tr><td>x</table> "
        "<script>y</script></table>");
    const Selector cell("td");
    const auto cells = page->select(cell);
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0].text(), "Réseau");
    EXPECT_EQ(cells[0].attribute("title"), "a&b");
    EXPECT_EQ(cells[0].attribute("nowrap"), "");
    EXPECT_EQ(cells[0].attribute("id"), std::nullopt);
    EXPECT_THAT(cells[1].text_pieces(), ElementsAre("x", " ", "y"));
    EXPECT_EQ(cells[1].text_without_scripts(), "x ");
    EXPECT_THAT(cells[1].select(cell), ElementsAre(cells[2]));
    EXPECT_FALSE(cells[2].select_first(cell));
    EXPECT_THAT(cells[0].parent()->children(), ElementsAre(cells[0], cells[1]));
    EXPECT_FALSE(page->root().parent());
    EXPECT_EQ(Document::parse({})->root().text(), "");
}

TEST(Html, DecodesCharacterReferences) {
    EXPECT_EQ(decode_html_entities(" l&#39;<i>&eacute;t&#xE9;</i> R&D"), " l'été R&D");
    EXPECT_EQ(decode_html_entities("a <i>b"), "a <i>b");
}

TEST(Html, TakesLongPagesThatNeverCloseTheirTags) {
    for (const auto* piece :
         {"<tr><td><font><b>x", "<p>x<br><a name=y>", "<li><img alt='><div>'>", "<!-- <div> -->",
          "<script>write('<div></b>')</SCRIPT>", "<div><span></div>", "<script><!--\nw('<div><b>');\n//--></script>",
          "<select><option>a<option title='<div>'>b</select>", "<input type=hidden value=\"<div>\"><!-- a -- b -->"}) {
        EXPECT_TRUE(Document::parse("<table><td>" + repeat(piece, 2 * max_depth))) << piece;
    }
    // Misnested formatting, which the parser mends as it goes.
    for (const auto* piece : {"<font><p>x</font></p>", "<p><font><b>x</p>", "<b><span><p>x</b></span></p>"}) {
        EXPECT_TRUE(Document::parse(repeat(piece, 2 * max_depth))) << piece;
    }
    EXPECT_TRUE(Document::parse(repeat("<table><tr><td>", 100)));
}

TEST(Html, ReadsFramesets) {
    const auto page = Document::parse(
        "<html><head><title>Annuaire</title></head><frameset rows=\"60,*\"><frame src=top.aspx><frameset "
        "cols=\"260,*\">"
        "<frame src=nav.aspx><frame name=contenu src=content.aspx></frameset></frameset></html>");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->select(Selector("frameset > frameset > frame")).size(), 2);
}

TEST(Html, SurvivesForeignContentInsideTables) {
    for (const auto* page : {"<table><MATH><select><mi><select></table>", "<table><svg><td><desc><select></table>",
                             "<table><svg><desc><![CDATA[a]]>b"}) {
        EXPECT_TRUE(Document::parse(page)) << page;
    }
    EXPECT_EQ(Document::parse("<svg><path/></svg><p>")->select(Selector("body > p")).size(), 1);
}

TEST(Html, RefusesAbsurdNestingBeforeParsing) {
    for (const auto* piece : {"<div>", "<B></i>", "<table><tr><td>", "<x title='</x>'>", "<span><div></span>",
                              "<b><div></b>", "<form><div></form>", "<p><b id=a></p>x"}) {
        EXPECT_TRUE(parse_cost(repeat(piece, 2 * max_depth)).too_high()) << piece;
    }
    EXPECT_FALSE(Document::parse(repeat("<div>", 1'000'000)));

    // Markup after which the parser reads tags where a scan that reads by simpler rules would see a comment, text or
    // a quoted value up to the end of the page.
    for (const auto* prefix :
         {"<!----!>", "<!-- x --!>", "<!-->", "<!--->", "<!-- -- -->", "<!DOCTYPE html \"a>\">", "<?x>", "</1>",
          "<![CDATA[>", "<select><title></select>", "<select><style><textarea></textarea>", "<table><select><xmp><td>",
          "<a b=c=\">", "<a b=\"c\"=\">", "<a b = c=\">", "<script><!--<script></script></script>",
          "<script></!--</script>"}) {
        EXPECT_TRUE(parse_cost(prefix + repeat("<div>", 2 * max_depth)).too_high()) << prefix;
    }
}

TEST(Html, RefusesTagsWithAbsurdlyManyAttributes) {
    std::string one_tag = "<p";
    for (int index = 0; index < 60'000; ++index) one_tag += fmt::format(" a{}", index);
    one_tag += ">x";
    // Formatting elements that the parser compares with each other and copies into every paragraph.
    std::string formatting;
    for (int element = 0; element < 16; ++element) {
        formatting += "<font";
        for (int index = 0; index < 2000; ++index) formatting += fmt::format(" a{}", index);
        formatting += fmt::format(" k={}>", element);
    }
    formatting += repeat("<p>x", 1000);
    for (const std::string& page : {one_tag, formatting}) {
        EXPECT_TRUE(parse_cost(page).too_high());
        EXPECT_FALSE(Document::parse(page));
    }
}

struct TreeSize {
    std::size_t depth = 0;
    std::size_t elements = 0;
    std::size_t attributes = 0;
};

TreeSize size_of(const Document& document) {
    TreeSize size;
    std::vector<std::pair<Element, std::size_t>> pending{{document.root(), 1}};
    while (!pending.empty()) {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        size.depth = std::max(size.depth, depth);
        ++size.elements;
        size.attributes += element.attributes().size();
        for (const Element child : element.children()) pending.emplace_back(child, depth + 1);
    }
    return size;
}

// Misnested markup that the parser mends in ways that a simpler model of it counts short.
TEST(Html, CountsAtLeastWhatTheParserBuilds) {
    const std::pair<std::string_view, Context> cases[] = {
        {"<p><b =><table>x", Context::body},
        {"<p><b z><table>><table><", Context::body},
        {"<p><a><isindex><table>><table><", Context::body},
        {"<a><nobr><font></a><nobr>", Context::document},
        {"<form><p><form><u>", Context::document},
        {"<form><v></form><l>", Context::document},
        {"<form><p></form><d><div><l><i>", Context::document},
        {"<i><table><div><a><i><u><t><b><i><u><p></i></u><a></i>", Context::document},
        {"<b><u><o><i><u><p></b></i><r><e><f>", Context::document},
        {"<b><u><p2><i><v><ul></b><p></i><i><u><p2>", Context::document},
        {"<a><b><i><c><f><div><a><i><b></i></i>", Context::document},
        {"<a><template><td></template><a><o><f>", Context::document},
        {"<script></!--<script></script><p>", Context::document},
        {"<h3><z><h4></h3><z><h>", Context::document},
        {"<table><font y><tfoot><tr>></tfoot><", Context::document},
        {"<font sIze=2><font size=2><font size=2><font size=2></font></font><b></font><b><i></font><p>",
         Context::document},
        {"<nobr><ul><ul><table><col><ul><ul><a><nobr><o><f><f><div><p><u><a><nobr>", Context::document},
        {"<p><font><ul>\0<li>c<li>l"sv, Context::document},
        {"<table><tr><i><tr>\0\r<p>x<ul><"sv, Context::document},
    };
    for (const auto& [piece, context] : cases) {
        const std::string page = repeat(piece, 3);
        const auto document = context == Context::body ? Document::parse_fragment(page) : Document::parse(page);
        ASSERT_TRUE(document) << piece;
        const TreeSize built = size_of(*document);
        const ParseCost counted = parse_cost(page, context);
        EXPECT_GE(counted.depth, built.depth) << piece;
        EXPECT_GE(counted.elements, built.elements) << piece;
        EXPECT_GE(counted.attributes, built.attributes) << piece;
    }
}

/// The grade report of a student with many units, below rows nested about as deep as a page may go.
std::string largest_report() {
    const auto row = [](std::string_view kind, std::string_view cells) {
        return fmt::format("<tr><td class={}>{}</td></tr>", kind, cells);
    };
    std::string page = "<html><body>RELEVE DE NOTES<table>" + row("a136c", "Evaluation ENT110");
    page += repeat("<tr><td class=a145c>x<td><td class=a153c>1<td class=a157c><table>", 500);
    for (int unit = 0; unit < 40'000; ++unit) {
        page += row("a136c", fmt::format("Evaluation U{} - Unité", unit));
        page += row("a145c", "Examen<td>1<td class=a153c>2<td class=a157c>10");
    }
    return page + "</table></body></html>";
}

TEST(Html, ReadsLargePagesAndRefusesThoseContrivedToBeSlow) {
    EXPECT_TRUE(Document::parse(largest_report()));

    // Formatting elements that the parser reopens in every paragraph, or after every block.
    std::string reopened_in_every_paragraph = "<p>";
    for (int index = 0; index < 1000; ++index) reopened_in_every_paragraph += fmt::format("<b id={}>", index);
    reopened_in_every_paragraph += repeat("<p>x", 100'000);
    std::string reopened_after_every_block;
    for (int block = 0; block < 100; ++block) {
        reopened_after_every_block += "<div>";
        for (int index = 0; index < 1000; ++index)
            reopened_after_every_block += fmt::format("<b id={}-{}>", block, index);
        reopened_after_every_block += "</div>x";
    }
    // Under the depth limit, but every tag or letter has the parser walk through all the open elements.
    const std::string deep = repeat("<div>", max_depth - 10);

    const std::string hostile[] = {
        repeat("<table><tr><td>", 20'000),
        repeat("<span><div></span>", max_depth),
        repeat("<span><div></span>", 200'000),
        repeat("<b><div></b>", 200'000),
        reopened_in_every_paragraph,
        reopened_after_every_block,
        deep + repeat("<p></p>", 500'000),
        deep + "<b>" + std::string(2'000'000, 'x'),
        repeat("<span>", max_depth - 10) + repeat("</i>", 500'000),
    };
    for (const std::string& page : hostile) EXPECT_FALSE(Document::parse(page)) << page.substr(0, 60);
}

}  // namespace
}  // namespace kova::html
