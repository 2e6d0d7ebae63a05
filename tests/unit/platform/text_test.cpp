#include "platform/text.hpp"

#include <gmock/gmock.h>

#include "platform/percent_encoding.hpp"
#include "platform/regex.hpp"

namespace kova {
namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(Text, WhiteSpaceIsUnicodes) {
    EXPECT_EQ(text::trim("\u00a0\t é à\u2003\n"), "é à");
    EXPECT_EQ(text::collapse_whitespace(" a\u00a0\n b  ç "), "a b ç");
    EXPECT_EQ(text::trim("a \xa0"), "a \xa0");
}

TEST(Text, SplitsKeepEmptyPiecesButNoFinalLine) {
    EXPECT_THAT(text::split(",a,,", ","), ElementsAre("", "a", "", ""));
    EXPECT_THAT(text::lines("a\r\n\nb\n"), ElementsAre("a", "", "b"));
}

TEST(Text, BrokenSequencesAreReplaced) {
    for (const std::string bytes : {"\xff", "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xc0\xaf"}) {
        EXPECT_FALSE(text::is_valid_utf8(bytes));
        EXPECT_THAT(text::to_valid_utf8("a" + bytes + "z"), testing::MatchesRegex("a(\uFFFD)+z"));
    }
    EXPECT_EQ(text::from_charset("\xe9\x92", "ISO-8859-1"), "é’");
    EXPECT_EQ(text::from_charset("é", "no such charset"), "é");
}

TEST(Text, CountsAndCutsCharacters) {
    EXPECT_EQ(text::character_count("Éloïse😀"), 7);
    EXPECT_EQ(text::first_characters("Éloïse", 4), "Éloï");
    EXPECT_EQ(text::floor_boundary("aé", 2), 1);
    EXPECT_EQ(text::decompose(text::lower("ÉTÉ")), "e\u0301te\u0301");
}

TEST(Text, NumbersAreReadStrictly) {
    EXPECT_EQ(text::parse<unsigned>("+60"), 60);
    EXPECT_EQ(text::parse<double>("-1.5"), -1.5);
    for (const auto* refused : {"", "+", "-1", "+-1", "++1", " 1", "1 ", "1a", "4294967296"}) {
        EXPECT_FALSE(text::parse<unsigned>(refused)) << refused;
    }
}

TEST(Regex, ClassesAreUnicodesAndOffsetsAreBytes) {
    const auto match = Regex(R"(\b(\w+)\s(x)?(\d+))").find("— été\u00a042");
    ASSERT_TRUE(match);
    EXPECT_THAT(match->groups, ElementsAre("été\u00a042", "été", std::nullopt, "42"));
    EXPECT_EQ(match->begin, 4);
    EXPECT_EQ(Regex("<[^>]*>").replace_all("<b>é</b>!", "$1"), "$1é$1!");
}

TEST(Regex, GivesUpOnRunawayBacktracking) {
    EXPECT_FALSE(Regex("(a+)+b").find(std::string(200, 'a')));
}

TEST(PercentEncoding, FormsSurviveBothWays) {
    EXPECT_EQ(encode_form({{"a b", "é&=+"}, {"c", ""}}), "a+b=%C3%A9%26%3D%2B&c=");
    EXPECT_THAT(decode_form("a+b=%c3%a9%2B&&c&d=%zz%ff%4"),
                ElementsAre(Pair("a b", "é+"), Pair("c", ""), Pair("d", "%zz\uFFFD%4")));
    EXPECT_EQ(percent_encode("a/b c~"), "a%2Fb%20c~");
}

TEST(Text, StripsAccentsAndCaseButKeepsOtherLetters) {
    EXPECT_EQ(text::strip_diacritics("\u00A0 Élève Ingénieur, Ça "), "eleve ingenieur, ca");
    EXPECT_EQ(text::strip_diacritics("Øre Œuvre"), "øre œuvre");
}

TEST(Text, TokensAreThirtySixHexDigitsOrHyphens) {
    const std::pair<std::string, bool> tokens[] = {
        {"0b4c7a53-4a5e-4f0e-9d3b-2f3c9f1e2a77", true},
        {"0B4C7A53-4A5E-4F0E-9D3B-2F3C9F1E2A77", true},
        {std::string(36, '-'), true},
        {std::string(35, 'a'), false},
        {std::string(37, 'a'), false},
        {"0b4c7a53-4a5e-4f0e-9d3b-2f3c9f1e2a7g", false},
    };
    for (const auto& [token, valid] : tokens) EXPECT_EQ(text::is_uuid_shaped(token), valid) << token;
}

TEST(Text, FindsTheFirstRunOfDigits) {
    EXPECT_EQ(text::first_digit_run("S12b3"), "12");
    EXPECT_EQ(text::first_digit_run("Année"), "");
}

}  // namespace
}  // namespace kova
