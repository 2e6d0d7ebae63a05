/*
 * Checks the reading of a paged directory grid, from its rows, pager and hidden form fields to
 * finished entries that can be searched. An empty optional stands for a page that could not be
 * read, while an empty list or string stands for a page that was read and held nothing; callers
 * depend on that difference. The first page sets a shape by which later pages are judged. Names
 * are compared without regard to accents or case, and missing addresses may be derived from them.
 */
#include "core/annuaire/grid_page.hpp"

#include <string>

#include <gmock/gmock.h>

#include "support/markup.hpp"

namespace kova::annuaire {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;
using testing::Optional;
using testing::Pair;

constexpr std::string_view domain = "norvane.example";

// Three links carry the same id: the first holds just an image, so the name has to come from the
// next two. The last differs on purpose in the case of onClick and in having no second argument.
std::string row(std::string_view id, std::string_view family, std::string_view given, std::string_view email = "") {
    std::string cells = "<tr><td><a onclick=\"ouvrirDossierObjet(" + std::string(id) +
                        ",25)\"><img></a><td><a onclick=\"" + "ouvrirDossierObjet(" + std::string(id) + ",25)\"><b>" +
                        std::string(family) + "</b></a>" + "<td><a onClick=\"ouvrirDossierObjet(" + std::string(id) +
                        ")\">\n " + std::string(given) + " </a>";
    if (!email.empty()) cells += "<td><a href=\"mailto:" + std::string(email) + "\">" + std::string(email) + "</a>";
    return cells + "</tr>";
}

TEST(GridPage, ReadsEachPersonOnceWithGivenNameFirst) {
    // The second row of id 1002 is dropped, whatever name it bears. Entities are decoded once, so
    // the &lt;b&gt; ends up as literal text and is not stripped as a tag.
    const std::string page = "<table>" + row("1002", "DUPONT", "Jean", "jean.dupont@x") + row("1003", "L'HÔTE", "") +
                             row("1002", "DURAND", "Paul") + row("1004", "ROY &amp; &lt;b&gt;FILS&lt;/b&gt;", "Léa") +
                             "</table>";
    EXPECT_THAT(parse_directory_rows(page),
                Optional(ElementsAre(FieldsAre("1002", "Jean DUPONT", "jean.dupont@x", "", ""),
                                     FieldsAre("1003", "L'HÔTE", "", "", ""),
                                     FieldsAre("1004", "Léa ROY & <b>FILS</b>", "", "", ""))));
}

TEST(GridPage, LeavesOutRowsThatAreNoPerson) {
    // In turn: a header, a lone family name, another function, two ids in one row, no id, then
    // records marked as disposable. "test" counts in any case and beside a hyphen.
    const std::string rows[] = {
        R"r(<tr><td><a onclick="ouvrirDossierObjet(1)">Nom</a><td><a onclick="ouvrirDossierObjet(1)">Prénom</a></tr>)r",
        R"r(<tr><td><a onclick="ouvrirDossierObjet(1)">DUPONT</a></tr>)r",
        R"r(<tr><td><a onclick="voir(1)">DUPONT</a><td>Jean</tr>)r",
        R"r(<tr><td><a onclick="ouvrirDossierObjet(1)">DUPONT</a><td><a onclick="ouvrirDossierObjet(2)">Jean</a></tr>)r",
        R"r(<tr><td><a onclick="ouvrirDossierObjet()">DUPONT</a><td><a>Jean</a></tr>)r",
        row("1", "A SUPPRIMER", "Fiche"),
        row("1", "TEST", "Compte"),
        row("1", "Candidat", "test"),
        row("1", "MARTIN", "Test-Léa"),
    };
    for (const auto& markup : rows)
        EXPECT_THAT(parse_directory_rows("<table>" + markup), Optional(IsEmpty())) << markup;
}

TEST(GridPage, KeepsFamiliesWhoseNameOnlyHoldsTest) {
    // "PRÉTEST" is the delicate one: if É were not taken for a letter, TEST would look like a word
    // of its own.
    const std::string page =
        "<table>" + row("1", "TESTARD", "Lucas") + row("2", "CONTESTIN", "Anne") + row("3", "PRÉTEST", "Léo");
    EXPECT_THAT(parse_directory_rows(page), Optional(ElementsAre(FieldsAre("1", "Lucas TESTARD", "", "", ""),
                                                                 FieldsAre("2", "Anne CONTESTIN", "", "", ""),
                                                                 FieldsAre("3", "Léo PRÉTEST", "", "", ""))));
}

TEST(GridPage, TellsAPageThatCouldNotBeReadFromOneWithNobody) {
    const std::string grid =
        R"(<form><input type="hidden" name="__VIEWSTATE" value="a"><table>)" + row("1002", "DUPONT", "Jean");
    // The same grid that reads well on its own must be refused whole once it is nested too deep,
    // with no partial list.
    const std::string too_deep = nested_too_deep(grid);
    EXPECT_THAT(parse_directory_rows(grid), Optional(ElementsAre(FieldsAre("1002", "Jean DUPONT", "", "", ""))));
    EXPECT_EQ(parse_directory_rows(too_deep), std::nullopt);
    EXPECT_EQ(read_hidden_fields(too_deep), std::nullopt);

    const std::string nobody = R"(<form><table><tr><td colspan=4>Aucun résultat</td></tr></table></form>)";
    EXPECT_THAT(parse_directory_rows(nobody), Optional(IsEmpty()));
    EXPECT_THAT(read_hidden_fields(nobody), Optional(IsEmpty()));
}

TEST(GridPage, ReadsThePager) {
    const auto link = [](int page) {
        return "<a href=\"javascript:__doPostBack('objets$Objets$_dataGridPager','" + std::to_string(page) + "')\">" +
               std::to_string(page) + "</a> ";
    };
    // Links to 1, 2, 3 and 12 give 12. A number of 10000 is passed over, one that stands 101
    // characters after the marker is too far away, and a lone 1 gives no total.
    EXPECT_EQ(extract_total_pages(link(1) + link(2) + link(3) + " ... " + link(12)), 12);
    EXPECT_EQ(extract_total_pages("_dataGridPager 10000 3"), 3);
    EXPECT_EQ(extract_total_pages("_dataGridPager" + std::string(101, ' ') + "7"), std::nullopt);
    EXPECT_EQ(extract_total_pages("_dataGridPager 1"), std::nullopt);
    EXPECT_EQ(extract_total_pages("<table></table>"), std::nullopt);

    EXPECT_EQ(current_grid_page(R"(<span class="DataGridPagerCurrentPage">3</span>)"), 3);
    EXPECT_EQ(current_grid_page(R"(<span class="DataGridPagerCurrentPage">&nbsp;</span>)"), std::nullopt);
    // A number too large for an integer gives no page instead of wrapping round or throwing.
    EXPECT_EQ(current_grid_page("DataGridPagerCurrentPage>99999999999999999999<"), std::nullopt);
}

TEST(GridPage, JudgesALaterPageByTheFirst) {
    const Entries without{{.id_objet = "1"}, {.id_objet = "2"}};
    const Entries with{{.id_objet = "1", .email = "a@x"}, {.id_objet = "2", .email = "b@x"}};
    const GridShape first = grid_shape(without, 12);
    EXPECT_EQ(first.total_pages, 12);
    EXPECT_FALSE(first.emails_shown);
    EXPECT_TRUE(grid_shape(with, 0).emails_shown);
    // A total of 0 becomes 1, since the page in hand exists.
    EXPECT_EQ(grid_shape(with, 0).total_pages, 1);

    // A page without entries is judged empty before anything is compared. Another total, or
    // addresses where the first page showed none, makes it foreign; an unread total does not count
    // against it.
    EXPECT_EQ(judge_page({}, std::nullopt, first), PageVerdict::empty);
    EXPECT_EQ(judge_page(without, 13, first), PageVerdict::foreign);
    EXPECT_EQ(judge_page(with, 12, first), PageVerdict::foreign);
    EXPECT_EQ(judge_page(without, 12, first), PageVerdict::usable);
    EXPECT_EQ(judge_page(without, std::nullopt, first), PageVerdict::usable);
}

TEST(GridPage, ReadsHiddenFieldsAndDropsTheSearchFormsOwn) {
    // A hidden input without a name is skipped, and one without a value counts as empty. The
    // page's order is kept.
    auto fields = read_hidden_fields(R"(<form><input type="hidden" name="__VIEWSTATE" value="a&amp;b">
        <input type=hidden value="x"><input type="hidden" name="txtRecherche" value="old"><input type="text" name="q">
        <input type="hidden" name="__EVENTTARGET"><input type="hidden" name="btnRecherche" value=""></form>)")
                      .value();
    EXPECT_THAT(fields, ElementsAre(Pair("__VIEWSTATE", "a&b"), Pair("txtRecherche", "old"), Pair("__EVENTTARGET", ""),
                                    Pair("btnRecherche", "")));
    // The search form's own text and button go, in place, even though the button's value is empty;
    // the page's state fields must survive.
    strip_search_fields(fields);
    EXPECT_THAT(fields, ElementsAre(Pair("__VIEWSTATE", "a&b"), Pair("__EVENTTARGET", "")));
}

TEST(GridPage, GuessesStaffAddressesFromTheirNames) {
    // The words in capitals form the family name and those before them the given name; each part
    // is joined with hyphens. If either part is missing, or an apostrophe occurs, no address is
    // guessed.
    const std::pair<std::string_view, std::string_view> names[] = {
        {"Jean Pierre DE LA TOUR", "jean-pierre.de-la-tour@norvane.example"},
        {"Jean-Pierre MARTIN", "jean-pierre.martin@norvane.example"},
        {"Éloïse GUÉGUEN", "eloise.gueguen@norvane.example"},
        {"MARTIN", ""},
        {"jean martin", ""},
        {"Jean O'NEIL", ""},
        {"Jean ÉÉ-", ""},
    };
    for (auto [name, address] : names) EXPECT_EQ(email_from_name(name, domain), address) << name;

    const Entries grid{{.id_objet = "7", .name = "Léa MARTIN"}, {.id_objet = "8", .name = "Zoé ROY", .email = "z@x"}};
    // An address already in the grid is kept, and the photo path is built from the id. The same
    // entry gets a guessed address under "133" and none under "134".
    EXPECT_THAT(finish_directory_entries(grid, "133", domain),
                ElementsAre(FieldsAre("7", "Léa MARTIN", "lea.martin@norvane.example", "", "/api/annuaire/photo/7"),
                            FieldsAre("8", "Zoé ROY", "z@x", "", "/api/annuaire/photo/8")));
    EXPECT_EQ(finish_directory_entries(grid, "134", domain)[0].email, "");
}

TEST(GridPage, MatchesEveryWordWhateverItsAccentsAndCase) {
    const AnnuaireEntry eloise{.name = "Éloïse MARTIN", .email = "eloise.martin@norvane.example"};
    // Each word of the query must be found in the name or the address, in any order, so a blank
    // query matches. "martine" fails because a query word may be shorter than the name's, not
    // longer.
    const std::pair<std::string_view, bool> queries[] = {
        {"", true},        {"   ", true},        {"élo", true},      {"martin elo", true},    {"MARTIN   Éloïse", true},
        {"norvane", true}, {"martin zz", false}, {"martine", false}, {"eloise.martin@", true}};
    for (auto [query, matches] : queries) EXPECT_EQ(entry_matches(eloise, query), matches) << query;

    // These need more than lower-casing ASCII: an e followed by a combining accent must equal the
    // single letter é, and the capital sigma must match the form that ends a Greek word.
    const std::pair<std::string_view, std::string_view> names[] = {{"Gwenaëlle LE FLOC'H", "gwenaelle floc'h"},
                                                                   {"Ÿvon ŒUVRE", "yvon œuvre"},
                                                                   {"Noe\u0301 D'ARVOR", "noé"},
                                                                   {"ΟΔΥΣΣΕΑΣ", "οδυσσεας"},
                                                                   {"Łukasz MÜLLER", "łukasz muller"}};
    for (auto [name, query] : names) EXPECT_TRUE(EntryMatcher(query)({.name = std::string(name)})) << name;
}

TEST(GridPage, FindsThePhotoOfAPersonsPage) {
    // Refused, which tells nothing of the person.
    const std::string too_deep = nested_too_deep(R"(<img id="imgUcImage1" src="a.png">)");
    // An image with the expected kind of id comes first, but one with an empty src is passed over.
    // Failing that, a source in the photo folder serves, and a logo alone gives an empty string.
    const std::pair<std::string_view, std::optional<std::string>> pages[] = {
        {R"(<img src="/logo.gif"><img id="ctl00_imgUcImage2" src=""><img id="imgUcImage1" src="a.png">)", "a.png"},
        {R"(<img src="/logo.gif"><img src="/DataOp/Photos/1.png">)", "/DataOp/Photos/1.png"},
        {R"(<img src="/logo.gif">)", ""},
        {too_deep, std::nullopt},
    };
    for (const auto& [page, source] : pages) EXPECT_EQ(photo_src_of_dossier(page), source) << page;
}

}  // namespace
}  // namespace kova::annuaire
