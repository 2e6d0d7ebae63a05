/*
 * Checks the HTML parser from the selectors and texts of a `Document` down to the child processes
 * that do the parsing. A page goes to a reader process, which parses it within limits of time,
 * memory and depth and sends the tree back as bytes; `tree_from` accepts those bytes only if they
 * are whole and consistent. A page beyond the limits comes back as a refusal, and the next page
 * must still be read. Many tests repeat a small piece of markup `2 * max_depth` times, so that a
 * piece which leaves even one element open on each turn is refused.
 */
#include "platform/html.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <latch>
#include <memory_resource>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "platform/html/readers.hpp"
#include "platform/html/tree.hpp"
#include "platform/tasks.hpp"
#include "support/captured_log.hpp"
#include "support/children.hpp"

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
    // Each element that a case selects has an id of one letter, so the letters joined together
    // show both what was selected and in which order. The paragraphs in the template and in the
    // comment must not turn up.
    const auto page = Document::parse(R"(
        <FORM ID=a action="/cas/login?x"><input id=b type=HIDDEN name=""><input id=c type=text></form>
        <div id=d><p id=e class="value wide"><span id=f class=content><b id=g class=value></b></span></p>
        <O:Tag id=h class=values></o:tag></div><template><p id=i></template><!-- <p id=j> -->)");
    // In the first case the selector names h before a, yet the answer is "ah": the page's order
    // counts, and a comes once although two parts match it. The value `hidden` matches HIDDEN,
    // while the id A does not match a.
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
    // A text over the limit is not cut short; there is no answer at all.
    EXPECT_EQ(paragraphs[0].short_text(3), std::nullopt);
    // The text is a single byte, but three empty elements stand before it, and they count towards
    // the limit too.
    EXPECT_EQ(paragraphs[1].short_text(3), std::nullopt);
    EXPECT_EQ(paragraphs[2].short_text(0), "");

    const auto bold = page->select_first(Selector("b")).value();
    EXPECT_TRUE(paragraphs[0].contains(bold));
    EXPECT_FALSE(paragraphs[1].contains(bold));
    // An element does not contain itself.
    EXPECT_FALSE(bold.contains(bold));
}

TEST(Html, RefusesSelectorsThatItCannotHonour) {
    // A selector that is incomplete or uses unsupported syntax, such as a sibling combinator, a
    // pseudo-class or `^=`, must throw. If it quietly matched nothing, a caller could not tell the
    // mistake from a page without such elements.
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
    // Two cells belong to the outer row and one to the table inside the second cell. Each cell
    // without an end tag is closed by the next one or by the end of its table.
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0].text(), "Réseau");
    EXPECT_EQ(cells[0].attribute("title"), "a&b");
    // An attribute written without a value reads as an empty text, and one that is absent as no
    // value.
    EXPECT_EQ(cells[0].attribute("nowrap"), "");
    EXPECT_EQ(cells[0].attribute("id"), std::nullopt);
    EXPECT_THAT(cells[1].text_pieces(), ElementsAre("x", " ", "y"));
    EXPECT_EQ(cells[1].text_without_scripts(), "x ");
    // Selecting from an element looks only below it, so the second cell does not find itself.
    EXPECT_THAT(cells[1].select(cell), ElementsAre(cells[2]));
    EXPECT_FALSE(cells[2].select_first(cell));
    EXPECT_THAT(cells[0].parent()->children(), ElementsAre(cells[0], cells[1]));
    EXPECT_FALSE(page->root().parent());
    EXPECT_EQ(Document::parse({})->root().text(), "");
}

TEST(Html, DecodesCharacterReferences) {
    EXPECT_EQ(decode_html_entities(" l&#39;<i>&eacute;t&#xE9;</i> R&D"), " l'été R&D");
    // This text holds no character reference and comes back as it is, tags included, whereas the
    // tags above were dropped.
    EXPECT_EQ(decode_html_entities("a <i>b"), "a <i>b");
}

TEST(Html, TakesLongPagesThatNeverCloseTheirTags) {
    for (const auto* piece :
         {"<tr><td><font><b>x", "<p>x<br><a name=y>", "<li><img alt='><div>'>", "<!-- <div> -->",
          "<script>write('<div></b>')</SCRIPT>", "<div><span></div>", "<script><!--\nw('<div><b>');\n//--></script>",
          "<select><option>a<option title='<div>'>b</select>", "<input type=hidden value=\"<div>\"><!-- a -- b -->"}) {
        // The pieces look as if they nested ever deeper, but their elements are closed by the next
        // piece, or their tags stand in comments, scripts and attribute values. If one level
        // stayed open for each piece, the page would be refused.
        EXPECT_TRUE(Document::parse("<table><td>" + repeat(piece, 2 * max_depth))) << piece;
    }
    // Misnested formatting, which the parser mends as it goes.
    for (const auto* piece : {"<font><p>x</font></p>", "<p><font><b>x</p>", "<b><span><p>x</b></span></p>"}) {
        EXPECT_TRUE(Document::parse(repeat(piece, 2 * max_depth))) << piece;
    }
    // This nesting is real: each piece opens a table, an implied tbody, a row and a cell, so 100
    // pieces make 400 levels, which is still allowed.
    EXPECT_TRUE(Document::parse(repeat("<table><tr><td>", 100)));
}

TEST(Html, ReadsFramesets) {
    const auto page = Document::parse(
        "<html><head><title>Annuaire</title></head><frameset rows=\"60,*\"><frame src=top.aspx><frameset "
        "cols=\"260,*\">"
        "<frame src=nav.aspx><frame name=contenu src=content.aspx></frameset></frameset></html>");
    ASSERT_TRUE(page);
    // Only the inner frameset's two frames match; the frame for top.aspx lies directly in the
    // outer one.
    EXPECT_EQ(page->select(Selector("frameset > frameset > frame")).size(), 2);
    // A field that is not hidden keeps the body, and the frameset is dropped.
    const auto after_form = Document::parse("<form><input name=q></form><frameset><frame src=a></frameset>");
    ASSERT_TRUE(after_form);
    EXPECT_EQ(after_form->select(Selector("body > form > input")).size(), 1);
    EXPECT_FALSE(after_form->select_first(Selector("frame")));
}

TEST(Html, SurvivesForeignContentInsideTables) {
    for (const auto* page : {"<table><MATH><select><mi><select></table>", "<table><svg><td><desc><select></table>",
                             "<table><svg><desc><![CDATA[a]]>b"}) {
        EXPECT_TRUE(Document::parse(page)) << page;
    }
    EXPECT_EQ(Document::parse("<svg><path/></svg><p>")->select(Selector("body > p")).size(), 1);
}

TEST(Html, RefusesAbsurdNesting) {
    for (const auto* piece : {"<div>", "<B></i>", "<table><tr><td>", "<x title='</x>'>", "<span><div></span>",
                              "<b><div></b>", "<form><div></form>", "<p><b id=a></p>x"}) {
        // In the misnested pieces the end tag does not close what the piece opened, since it names
        // another element or a block stands in between. Every piece therefore adds depth.
        EXPECT_FALSE(Document::parse(repeat(piece, 2 * max_depth))) << piece;
    }
    // A piece of a page that ends inside a tag.
    EXPECT_FALSE(Document::parse_fragment(repeat("<div>", 2 * max_depth) + "<b"));
    // Ten levels are left over because html and body count as well.
    EXPECT_TRUE(Document::parse(repeat("<div>", max_depth - 10)));
}

/// The grade report of a student with many units, below rows nested about as deep as a page may go.
std::string largest_report() {
    const auto row = [](std::string_view kind, std::string_view cells) {
        return fmt::format("<tr><td class={}>{}</td></tr>", kind, cells);
    };
    std::string page = "<html><body>RELEVE DE NOTES<table>" + row("a136c", "Evaluation ENT110");
    // Each piece leaves its table, tbody, row and last cell open, so that 500 of them put the
    // units below about 2000 levels.
    page += repeat("<tr><td class=a145c>x<td><td class=a153c>1<td class=a157c><table>", 500);
    for (int unit = 0; unit < 40'000; ++unit) {
        page += row("a136c", fmt::format("Evaluation U{} - Unité", unit));
        page += row("a145c", "Examen<td>1<td class=a153c>2<td class=a157c>10");
    }
    return page + "</table></body></html>";
}

TEST(Html, ReadsTheLargestPagesWithinTheDefaultLimits) {
    const auto report = Document::parse(largest_report());
    ASSERT_TRUE(report);
    // One heading for each of the 40,000 units, and the one for ENT110 at the top.
    EXPECT_EQ(report->select(Selector("td.a136c")).size(), 40'001);
    EXPECT_GT(report->depth(), 1000);
}

// Markup contrived to keep the parser busy for seconds, to fill the memory, or to build a tree too deep to walk. Each
// costs the parser well over a second in a release build, and so far more than the allowance below in any build.
constexpr std::size_t contrived_page_bytes = std::size_t{4} << 20;

/// `prefix`, then `piece` again and again up to `bytes`.
std::string filled(std::string prefix, std::string_view piece, std::size_t bytes = contrived_page_bytes) {
    while (prefix.size() < bytes) prefix += piece;
    // The last piece is added whole, so the result may run past `bytes` by less than one piece. A
    // prefix that is long enough already comes back unchanged. The piece must not be empty, or the
    // loop would not end.
    return prefix;
}

std::vector<std::pair<std::string_view, std::string>> contrived_pages() {
    // Below these the parser looks through every open element at each of many tags.
    const std::string deep = repeat("<div>", 2000) + "<table><td>";
    // Just within the permitted depth, so that a page built on it has to be refused for its cost.
    const std::string shallow = repeat("<div>", max_depth - 10);

    // The parser keeps at most three formatting elements that are alike, attributes included. The
    // differing ids make it keep all 1000 and open them again in each paragraph.
    std::string reopened_in_every_paragraph = "<p>";
    for (int index = 0; index < 1000; ++index) reopened_in_every_paragraph += fmt::format("<b id={}>", index);
    std::string reopened_after_every_block;
    // The end of each div closes its 1000 bold elements, but they have no end tags of their own,
    // so the x that follows makes the parser open them again. The next block adds another 1000, up
    // to 100,000 after the last.
    for (int block = 0; block < 100; ++block) {
        reopened_after_every_block += "<div>";
        for (int index = 0; index < 1000; ++index)
            reopened_after_every_block += fmt::format("<b id={}-{}>", block, index);
        reopened_after_every_block += "</div>x";
    }
    std::string many_attributes = "<p";
    for (int index = 0; index < 60'000; ++index) many_attributes += fmt::format(" a{}", index);
    std::string copied_attributes = "<p>";
    // Three font elements with 301 attributes each: every later paragraph that holds text gets
    // copies of all 903.
    for (int element = 0; element < 3; ++element) {
        copied_attributes += "<font";
        for (int index = 0; index < 300; ++index) copied_attributes += fmt::format(" a{}", index);
        copied_attributes += fmt::format(" k={}>", element);
    }

    return {
        {"body", filled(deep, "<body>")},
        {"form end", filled(deep, "</form>")},
        {"form", filled(deep + "<form>", "<form>")},
        {"html", filled(deep, "<html>")},
        {"template end", filled(deep, "</template>")},
        {"form end after a table", filled(repeat("<div>", 2000) + "<table>", "</form>")},
        {"cells outside a table", filled(shallow, "<td>x", 4 * contrived_page_bytes)},
        {"nulls in a table", filled(shallow + "<table>", std::string_view("\0", 1), 4 * contrived_page_bytes)},
        {"menu item in a template",
         repeat("<template><menuitem><col>", 1) + repeat("<div>", 100'000) + "<b>" + std::string(1 << 19, 'x')},
        {"frameset after an untyped field",
         filled("<input type type=hidden><frameset>" + repeat("<div>", 2040) + "<b>", "x")},
        {"formatting in buttons", repeat("<button><b>", 144'512)},
        {"framesets after an index", "<form><isindex>" + repeat("<frameset>", 100'000) + repeat("<html>", 200'000)},
        {"ruby", repeat("<ruby><p><rp><span>", 50'000) + "<b>" + std::string(1 << 18, 'x')},
        {"tables in cells", repeat("<table><tr><td>", 20'000)},
        {"a million levels", repeat("<div>", 1'000'000)},
        {"misnested blocks", repeat("<span><div></span>", 200'000)},
        {"misnested formatting", repeat("<b><div></b>", 200'000)},
        {"formatting reopened in every paragraph", filled(reopened_in_every_paragraph, "<p>x")},
        {"formatting reopened after every block", repeat(reopened_after_every_block, 1)},
        {"paragraphs below deep nesting", filled(shallow, "<p></p>")},
        {"text below deep nesting", filled(shallow + "<b>", "x")},
        {"stray end tags below deep nesting",
         filled(repeat("<span>", max_depth - 10), "</i>", 4 * contrived_page_bytes)},
        {"many attributes", many_attributes + ">x"},
        {"one attribute again and again", filled("<b", " a") + ">"},
        {"copied attributes", filled(copied_attributes, "<p>x", 404'000)},
    };
}

TEST(Html, RefusesPagesContrivedToBeCostly) {
    PageReaders readers({.processor_time = std::chrono::milliseconds(50)}, 2);
    for (const auto& [shape, page] : contrived_pages()) {
        const auto read = readers.read(page, Context::document);
        ASSERT_FALSE(read) << shape;
        // Which limit is met first depends on the shape and the machine, so both refusals are
        // accepted.
        EXPECT_THAT(read.error(), testing::AnyOf(Refusal::too_costly, Refusal::too_deep)) << shape;
    }
}

// Markup that a model of the parser once took for costly, or could not follow. Each takes it well under a second.
TEST(Html, ReadsPagesThatOnlyLookCostly) {
    const std::string pages[] = {
        repeat("<button><a><button>", 100'000),
        repeat("</head><noscript><p>", 100'000),
        repeat("</template>", 500'000),
        "<!DOCTYPE " + std::string(contrived_page_bytes, 'x') + ">",
    };
    for (const std::string& page : pages) EXPECT_TRUE(Document::parse(page)) << page.substr(0, 40);
}

TEST(Html, ReplacesAReaderThatRanOutOfTimeOrMemory) {
    // Tags that the parser ignores, each after a walk through two thousand open elements: time, and no memory.
    const std::string slow = repeat("<div>", 2000) + "<table><td>" + repeat("<body>", 500'000);
    // Formatting that the parser copies into every paragraph: much memory, in little time.
    std::string large = "<p>";
    for (int index = 0; index < 100; ++index) large += fmt::format("<b id={}>", index);
    // Each paragraph reopens the 100 bold elements, which makes half a million elements from a
    // page of a few kilobytes.
    large += repeat("<p>x", 5'000);
    const std::string ordinary = "<table><tr><td>R&eacute;seau</table>";

    PageReaders short_of_time({.processor_time = std::chrono::milliseconds(100)}, 1);
    PageReaders short_of_memory({.memory_growth = std::size_t{64} << 20}, 1);
    // A sanitizer that finds no memory ends the program its own way, which tells nothing of the cause.
    const auto out_of_memory = testing::AnyOf(Refusal::too_costly, Refusal::unreadable);
    const std::tuple<PageReaders*, const std::string*, testing::Matcher<Refusal>> cases[] = {
        {&short_of_time, &slow, Refusal::too_costly}, {&short_of_memory, &large, out_of_memory}};
    for (const auto& [readers, page, refusal] : cases) {
        const auto refused = readers->read(*page, Context::document);
        ASSERT_FALSE(refused) << page->substr(0, 20);
        EXPECT_THAT(refused.error(), refusal) << page->substr(0, 20);
        // The reader that broke the limit is gone, so the same `PageReaders` must have another one
        // ready for the next page.
        const auto next = readers->read(ordinary, Context::document);
        ASSERT_TRUE(next);
        EXPECT_EQ((*next)->nodes.back().content, "Réseau");
    }
}

/// Memory that held something before, as a long-lived reader's does: every word of it reads 1.
class UsedMemory final : public std::pmr::memory_resource {
    // Takes its memory from `new_delete_resource` by name. The default resource would be this very
    // object while the test runs, and the call would never end.
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        void* block = std::pmr::new_delete_resource()->allocate(bytes, alignment);
        std::fill_n(static_cast<std::uint32_t*>(block), bytes / sizeof(std::uint32_t), 1);
        return block;
    }
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
        std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
    }
    [[nodiscard]] bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
};

/// The name of the element that holds the first table.
std::string_view holder_of_table(const ReadTree& read) {
    // A refusal holds no tree, so it is told apart before the nodes are touched. The name returned
    // must not be used after the tree is gone.
    if (!read) return "(refused)";
    const auto& nodes = (*read)->nodes;
    const auto table = std::ranges::find_if(nodes, [](const Node& node) { return node.content == "table"; });
    return table != nodes.end() ? table->parent().content : "(no table)";
}

// A table closes an open paragraph in a document that declares no old-fashioned rendering, and a piece of a page is
// such a document: whatever the memory that the parser is given held before, and whatever was read before.
TEST(Html, ReadsAPieceOfAPageTheSameWayEveryTime) {
    const std::string pieces[] = {"<p><table>", "<p>" + std::string(2'000, 'x') + "<table>",
                                  "<p>" + std::string(20'000, 'x') + "<table>"};
    {
        UsedMemory used;
        // The default resource is shared by the whole process. It has to be put back before `used`
        // is destroyed, or later allocations would go to a dead object.
        std::pmr::memory_resource* const usual = std::pmr::set_default_resource(&used);
        for (const std::string& piece : pieces) {
            // `parse_here` parses in this process, where the replaced memory resource takes
            // effect. The root of a piece is html; had the paragraph stayed open, the table's
            // parent would be "p".
            EXPECT_EQ(holder_of_table(parse_here(piece, Context::body)), "html") << piece.size();
        }
        std::pmr::set_default_resource(usual);
    }
    PageReaders reader({}, 1);
    // Pages of 1, 2, 4, 8, 15, 27 and more rows go through one reader, so each piece is parsed in
    // memory that a different amount of work has used before.
    for (std::size_t rows = 1; rows < 100'000; rows = rows * 7 / 4 + 1) {
        ASSERT_TRUE(reader.read("<table>" + repeat("<tr><td class=a>R&eacute;seau<b>x</b>", rows), Context::document));
        for (const std::string& piece : pieces) {
            EXPECT_EQ(holder_of_table(reader.read(piece, Context::body)), "html") << rows << " " << piece.size();
        }
    }
}

/// Touches every node that each node says lies below it or above it.
std::size_t walk(const Tree& tree) {
    std::size_t bytes = 0;
    for (const Node& node : tree.nodes) {
        bytes += node.parent().content.size();
        for (const Node& below : node.descendants()) bytes += below.content.size();
        for (const auto& [name, value] : node.attributes) bytes += name.size() + value.size();
    }
    // The sum lets two trees be compared roughly.
    return bytes;
}

TEST(Html, TakesNothingButAWholeAnswerFromAReader) {
    const std::string page = "<table><tr><td title=a>R&eacute;seau<td>x</table><p id=b class=c>y";
    const auto parsed = parse_here(page, Context::document);
    const std::string answer = answer_for(parsed, page.size());
    const auto received = tree_from(answer);
    ASSERT_TRUE(received);
    ASSERT_EQ((*received)->nodes.size(), (*parsed)->nodes.size());
    EXPECT_EQ(walk(**received), walk(**parsed));
    EXPECT_EQ((*received)->depth, (*parsed)->depth);

    // Every shorter start of the answer is tried, from no bytes at all to all but the last.
    for (std::size_t size = 0; size < answer.size(); ++size) EXPECT_FALSE(tree_from(answer.substr(0, size))) << size;
    EXPECT_FALSE(tree_from(answer + '\0'));
    // Whatever a byte is changed to, the tree stays within itself, or the answer is refused.
    for (std::size_t at = 0; at < answer.size(); ++at) {
        for (const char value : {'\0', '\1', '\2', '\x7f', '\xff'}) {
            std::string changed = answer;
            changed[at] = value;
            // The result of the walk does not matter: it is there to follow the counts and
            // distances, which would lead outside the tree if a wrong one had been accepted.
            if (const auto tree = tree_from(changed)) walk(**tree);
        }
    }
    const auto refused = tree_from(answer_for(std::unexpected(Refusal::too_deep), page.size()));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Refusal::too_deep);
}

/// A tree laid out by hand, as a reader that went wrong might answer it.
ReadTree laid_out(std::vector<Node> nodes) {
    auto tree = std::make_shared<Tree>();
    tree->nodes = std::move(nodes);
    return tree;
}

/// Elements each inside the one before, `depth` of them.
ReadTree nested(std::size_t depth) {
    std::vector<Node> nodes;
    for (std::size_t level = 0; level < depth; ++level) {
        // For a depth of 3 the descendant counts are 2, 1, 0 and the parent distances 0, 1, 1. The
        // first node is the root, which has no parent to point back to.
        nodes.push_back({.content = "div",
                         .descendant_count = static_cast<std::uint32_t>(depth - level - 1),
                         .parent_distance = level == 0 ? 0U : 1U,
                         .is_element = true});
    }
    return laid_out(std::move(nodes));
}

TEST(Html, TakesNoTreeFromAReaderThatItsWalksCouldNotFollow) {
    const auto text = [](std::uint32_t descendant_count) {
        return Node{.content = "x", .descendant_count = descendant_count, .parent_distance = 1};
    };
    const Node root{.content = "body", .descendant_count = 2, .is_element = true};
    const Node last{.content = "b", .parent_distance = 2, .is_element = true};
    // Nodes lie in document order, and `parent_distance` counts back to the parent: b at index 2
    // points to body at index 0. In the last case the text at index 1 claims one descendant, which
    // would be b, although a text can have none.
    const std::tuple<std::string_view, ReadTree, bool> trees[] = {
        {"as deep as a page may be", nested(max_depth), true},
        {"deeper", nested(max_depth + 1), false},
        {"a text before an element", laid_out({root, text(0), last}), true},
        {"a text that claims the element after it", laid_out({root, text(1), last}), false},
    };
    for (const auto& [shape, tree, taken] : trees)
        EXPECT_EQ(tree_from(answer_for(tree, 0)).has_value(), taken) << shape;
}

TEST(Html, AReaderEndsWhenItsInputDoes) {
    const std::string page = "<p>x";
    std::string request(sizeof(std::uint64_t), '\0');
    // A request is the size in eight bytes, then the context in one byte, then the page. The size
    // covers the context byte too, so it is 5 for the four bytes of this page.
    const std::uint64_t size = page.size() + 1;
    std::memcpy(request.data(), &size, sizeof size);
    request += static_cast<char>(Context::body) + page;

    using namespace std::chrono_literals;
    // Runs this test program again as a reader. Its input ends after one request, and it must then
    // exit by itself with code 0.
    const auto ended = process::run(process::own_executable().value(),
                                    {std::string(page_reader_argument), "1000", "268435456"}, request, 60s, 1 << 20);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exit_code, 0);
    ASSERT_GT(ended->output.size(), sizeof size);
    // The answer starts with a size field of its own, which is not part of what `tree_from` reads.
    const auto tree = tree_from(ended->output.substr(sizeof size));
    ASSERT_TRUE(tree);
    EXPECT_EQ((*tree)->nodes.back().content, "x");
}

TEST(Html, LetsAnyThreadRead) {
    PageReaders readers({}, 2);
    std::vector<std::jthread> threads;
    std::atomic<int> read{0};
    for (int thread = 0; thread < 6; ++thread) {
        threads.emplace_back([&, thread] {
            for (int page = 0; page < 5; ++page) {
                const auto tree = readers.read(fmt::format("<p id={}>{}", thread, page), Context::body);
                if (tree && (*tree)->nodes.back().content == fmt::format("{}", page)) ++read;
            }
        });
    }
    // Destroying the threads joins them, so all 6 times 5 pages are done before the count is
    // compared.
    threads.clear();
    EXPECT_EQ(read, 30);
}

// The kernel's killer of processes that take too much memory, say, or an operator.
TEST(Html, AReaderThatEndedWhileItWaitedCostsNoPage) {
    const CapturedLog log;
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(Document::parse("<p>before"));
        // The parse before this left a reader waiting. Awaiting its death makes sure that the next
        // parse meets a dead reader and not one that is still dying.
        for (const pid_t reader : children_with(page_reader_argument)) kill_and_await(reader);
        const auto page = Document::parse("<table><tr><td>R&eacute;seau</table>");
        ASSERT_TRUE(page) << round;
        EXPECT_EQ(page->root().text(), "Réseau");
    }
    EXPECT_THAT(log.text(), testing::HasSubstr(R"(child ended while idle child="page reader" signal=9)"));
    EXPECT_THAT(log.text(), testing::Not(testing::HasSubstr("page not read")));
}

TEST(Html, StartsAtMostOneReaderForEachCore) {
    // Far more callers at once than there are cores, each of which would start a reader of its own if it could.
    const std::size_t callers = 3 * core_count();
    // Holds every caller back until the last one has arrived, so that they all ask at once.
    std::latch ready(static_cast<std::ptrdiff_t>(callers));
    std::atomic<std::size_t> read{0};
    {
        std::vector<std::jthread> threads;
        for (std::size_t caller = 0; caller < callers; ++caller) {
            threads.emplace_back([&, caller] {
                ready.arrive_and_wait();
                if (Document::parse(fmt::format("<p>{}", caller))) ++read;
            });
        }
    }
    // Callers beyond the number of readers have to wait their turn; none may be refused.
    EXPECT_EQ(read, callers);
    // A reader stays a while once it has read, so those that were ever started are all still here.
    EXPECT_LE(children_with(page_reader_argument).size(), core_count());
}

TEST(Html, TellsOnceForEachKindOfPageWhyItWasNotRead) {
    const CapturedLog log;
    const std::string deep = repeat("<div>", 2 * max_depth);
    for (int times = 0; times < 3; ++times) EXPECT_FALSE(Document::parse(deep));
    EXPECT_FALSE(Document::parse_fragment(deep));
    const std::string text = log.text();
    EXPECT_THAT(text, testing::HasSubstr("WARN"));
    // The log names the calling function, which here carries the test's name.
    EXPECT_THAT(text, testing::HasSubstr("TellsOnceForEachKindOfPageWhyItWasNotRead"));
    EXPECT_THAT(text, testing::HasSubstr(R"(reason="too_deep")"));
    // Four refusals, three of a document and one of a fragment, leave a single line.
    EXPECT_EQ(std::ranges::count(text, '\n'), 1) << text;
}

}  // namespace
}  // namespace kova::html
