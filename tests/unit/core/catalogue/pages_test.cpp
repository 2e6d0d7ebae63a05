/*
 * Runs small HTML snippets through the catalogue page parsers and compares what they extract. One
 * parser collects domain numbers for a given catalogue, the other turns course labels into units,
 * and a last case rebuilds the keys of a seed catalogue from its full codes.
 */
#include "core/catalogue/pages.hpp"

#include <gmock/gmock.h>

namespace kova::catalogue {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

TEST(CataloguePages, ListsEachDomainOfTheCatalogueOnce) {
    // The number 99999999999 exceeds 32 bits and is dropped; 427 appears twice but is listed once,
    // in order of first appearance.
    constexpr std::string_view page = R"(
        resultSearch.aspx?intIdCatalogue=70&amp;intIdDomaine=427 resultSearch.aspx?intIdCatalogue=159&intIdDomaine=495
        resultSearch.aspx?intIdCatalogue=70&intIdDomaine=426 resultSearch.aspx?intIdCatalogue=70&intIdDomaine=427
        resultSearch.aspx?intIdCatalogue=70&intIdDomaine=99999999999)";
    EXPECT_THAT(parse_domain_links(page, 70), ElementsAre(427, 426));
}

TEST(CataloguePages, ReadsLabelsOnTheLinkOrInsideTheRow) {
    // The title starts after the first separator following the code, so "R&D - partie 1" keeps its
    // own dash.
    constexpr std::string_view page = R"page(
        <a href="javascript:AfficheElement('1')"> <b>UE : ING-INF110-2025 - R&amp;D - partie 1</b></a>
        <tr onclick="AfficheElement('2')"><td>2.<td><A href="#"> <i>UE : MAT110 - Algèbre</i></A>)page";
    EXPECT_THAT(parse_domain_page(page), ElementsAre(FieldsAre("INF110", "ING-INF110-2025", "R&D - partie 1", "1"),
                                                     FieldsAre("MAT110", "MAT110", "Algèbre", "2")));
}

TEST(CataloguePages, SkipsWhatIsNoCourseUnit) {
    // Here a label needs its "UE :" prefix, an unbroken code and a title, close behind the link.
    const std::string contents[] = {"UE : EVE-JPO - Portes ouvertes",
                                    "UE : INF 110 - Algo",
                                    "UE : INF110 - ",
                                    "UE : -- - Algo",
                                    "INF110 - Algo",
                                    " </a>UE : INF110 - Algo",
                                    "<b><i><u><s>UE : INF110 - Algo",
                                    std::string(600, ' ') + "UE : INF110 - Algo"};
    for (const std::string& content : contents) {
        EXPECT_THAT(parse_domain_page("<a onclick=\"AfficheElement('1')\">" + content + "</a>"), IsEmpty()) << content;
    }
    EXPECT_THAT(parse_domain_page("AfficheElement('1)\">UE : INF110 - Algo</a>"), IsEmpty());
}

TEST(CataloguePages, ASeedTakesTheCodesOfItsFullCodes) {
    // Entry "b" disappears, while "c" and "d" keep their keys.
    const Catalogue seed{{"a", "ING-INF110-2025"}, {"b", " EVE-JPO"}, {"c", "MAT110"}, {"d", "--"}};
    EXPECT_EQ(normalise_catalogue(seed), (Catalogue{{"INF110", "ING-INF110-2025"}, {"c", "MAT110"}, {"d", "--"}}));
}

}  // namespace
}  // namespace kova::catalogue
