/*
 * Checks reading JSON into records and into the free-form `Value`, writing both back, and the
 * exact errors for text that fails. The records declared first describe their fields through
 * macros, and the tests exercise those descriptions by reading a text and writing the result
 * again. Errors come in two sorts: text that is not JSON, and well-formed JSON that does not fit
 * the type. Later tests cover numbers, escapes, hostile nesting and damaged input, then `Value`
 * itself and form queries, which fill the same kind of record.
 */
#include "platform/json/json.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <unordered_map>

#include <gtest/gtest.h>

#include "platform/json/form.hpp"
#include "platform/json/value.hpp"

namespace kova::json {
namespace {

enum class Tone { plain, very_loud };
KOVA_ENUM(Tone, plain, very_loud | renamed("VeryLoud"));

struct Note {
    std::string title;
    std::optional<double> weight;
    std::uint8_t rank = 7;
    std::vector<std::string> tags;
    bool is_new = false;
};
// A missing `rank` keeps its default 7, and a missing `weight` reads as null without being marked.
// Empty `tags` vanish from the output and may be absent from the input.
KOVA_RECORD(Note, title, weight, rank | may_be_missing, tags | left_out_when_empty,
            is_new | renamed("new") | may_be_missing);

struct Shelf {
    std::vector<Note> notes;
    Tone tone = Tone::plain;
    std::unordered_map<std::string, std::pair<std::int64_t, std::set<int>>> marks;
};
KOVA_RECORD(Shelf, notes, tone | may_be_missing, marks | may_be_missing);

struct Listing {
    std::shared_ptr<const Note> top;
    int count = 0;
};
// The sorted order reaches into the `Note` behind `top`, although `Note` itself is declared
// unsorted.
KOVA_SORTED_RECORD(Listing, top, count);

struct Search {
    std::string term;
    std::optional<std::string> page;
};
KOVA_RECORD(Search, term, page);

using Cases = std::initializer_list<std::pair<std::string_view, std::string_view>>;

/// The text as it is written after being read, or else why it does not read.
template <class T>
std::string reread(std::string_view text) {
    const auto value = read<T>(text);
    // Errors in the data carry the path to the offending value; the syntax errors checked through
    // here show none.
    return value ? write(*value) : value.error().message_with_path();
}

// Unknown members such as `x` are skipped whatever they hold. By position, trailing fields that
// may be missing can be left off, so three elements are enough for a `Note`.
TEST(Json, ReadsARecordInAnyOrderOrByPosition) {
    const Cases cases = {
        {R"({"title":"a"})", R"({"title":"a","weight":null,"rank":7,"new":false})"},
        {R"( {"new":true, "x":[{"title":1}], "tags":["t"], "rank":255, "weight":2, "title":"a"} )",
         R"({"title":"a","weight":2.0,"rank":255,"tags":["t"],"new":true})"},
        {R"(["a",null,0])", R"({"title":"a","weight":null,"rank":0,"new":false})"},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(reread<Note>(text), written);
}

// A repeated key keeps its last value, so `b` ends as `[3,[]]`. Keys are written sorted, although
// `marks` is an unordered map and has no order of its own.
TEST(Json, ReadsEnumerationsMapsTuplesAndSets) {
    EXPECT_EQ(reread<Shelf>(R"({"notes":[],"tone":{"VeryLoud":null},
                                "marks":{"b":[1,[9]],"a":[-9223372036854775808,[2,1,2]],"b":[3,[]]}})"),
              R"({"notes":[],"tone":"VeryLoud","marks":{"a":[-9223372036854775808,[1,2]],"b":[3,[]]}})");
}

TEST(Json, SortsTheKeysOfASortedRecordAndOfAllInsideIt) {
    const auto note = std::make_shared<const Note>(Note{.title = "a"});
    // The same note is written twice: inside the listing its keys are sorted, after it they return
    // to declaration order. Sorting must therefore end with the record that asked for it.
    EXPECT_EQ(write(std::pair(Listing{note, 1}, note)),
              R"([{"count":1,"top":{"new":false,"rank":7,"title":"a","weight":null}},)"
              R"({"title":"a","weight":null,"rank":7,"new":false}])");
}

// Columns count from one and name the byte where the misfit shows: in `{"notes":null}` the null
// fills columns 10 to 13, so 13 is reported. The path follows the text, giving `notes[0]` for a
// record read by name and `[0][0]` for one read by position.
TEST(Json, SaysWhereWellFormedTextDoesNotFit) {
    const Cases cases = {
        {"{}", "missing field `notes` at line 1 column 2"},
        {"5", "invalid type: integer `5`, expected struct Shelf at line 1 column 1"},
        {"[]", "invalid length 0, expected struct Shelf with 3 elements at line 1 column 2"},
        {R"({"notes":[],"notes":[]})", "duplicate field `notes` at line 1 column 19"},
        {R"({"notes":null})", "notes: invalid type: null, expected a sequence at line 1 column 13"},
        {R"({"notes":[["a"]]})",
         "notes[0]: invalid length 1, expected struct Note with 5 elements at line 1 column 15"},
        {"{\"notes\":[[\"a\\\"\",1],\n{\"title\":{}}]}",
         "notes[1].title: invalid type: map, expected a string at line 2 column 10"},
        {R"([[{"weight":"a\"\t"}]])",
         R"([0][0].weight: invalid type: string "a\"\t", expected f64 at line 1 column 19)"},
        {R"([[{"rank":256}]])", "[0][0].rank: invalid value: integer `256`, expected u8 at line 1 column 13"},
        {R"([[{"rank":-1}]])", "[0][0].rank: invalid value: integer `-1`, expected u8 at line 1 column 12"},
        {R"([[{"rank":2e0}]])", "[0][0].rank: invalid type: floating point `2.0`, expected u8 at line 1 column 13"},
        {R"([[],"loud"])", "[1]: unknown variant `loud`, expected `plain` or `VeryLoud` at line 1 column 10"},
        {R"([[],"plain",{"a":[1]}])", "[2].a: invalid length 1, expected a tuple of size 2 at line 1 column 20"},
        {R"([[],"plain",{"a":[9223372036854775808,[]]}])",
         "[2].a[0]: invalid value: integer `9223372036854775808`, expected i64 at line 1 column 37"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(reread<Shelf>(text), message);
        EXPECT_TRUE(read<Shelf>(text).error().is_data()) << text;
    }
    // A fourth element is more than `Shelf` has fields, and the column is that of its first digit.
    EXPECT_EQ(reread<Shelf>(R"([[],"plain",{},10])"), "trailing characters at line 1 column 16");
}

// Columns count bytes, not characters: `é` takes columns 2 and 3, so the broken byte after it is
// at 4. A line break starts the next line at column 0.
TEST(Json, SaysWhereTextStopsBeingJson) {
    const Cases cases = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"[1\n", "EOF while parsing a list at line 2 column 0"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {R"({"a")", "EOF while parsing an object at line 1 column 4"},
        {R"(["a\u00)", "EOF while parsing a string at line 1 column 7"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {"[[] 2]", "expected `,` or `]` at line 1 column 5"},
        {R"({"a":1])", "expected `,` or `}` at line 1 column 7"},
        {"[nul]", "expected ident at line 1 column 5"},
        {"[+1]", "expected value at line 1 column 2"},
        {"NaN", "expected value at line 1 column 1"},
        {"{a:1}", "key must be a string at line 1 column 2"},
        {"[1, ]", "trailing comma at line 1 column 5"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"[01]", "invalid number at line 1 column 3"},
        {"[1.e5]", "invalid number at line 1 column 4"},
        {"[-]", "invalid number at line 1 column 3"},
        {"1e999", "number out of range at line 1 column 1"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {R"("\u12g4")", "invalid escape at line 1 column 6"},
        {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
        {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        {R"("\ud800abc")", "unexpected end of hex escape at line 1 column 8"},
        {"\"é\xE9\"", "invalid unicode code point at line 1 column 4"},
        {"\"a\tb\"", R"(control character (\u0000-\u001F) found while parsing a string at line 1 column 3)"},
    };
    for (const auto& [text, message] : cases) {
        const auto value = read<Value>(text);
        ASSERT_FALSE(value) << text;
        EXPECT_EQ(value.error().message, message);
        // Running out of input has its own kind, which lets a caller tell a cut-off text from a
        // wrong one.
        EXPECT_EQ(value.error().kind, message.starts_with("EOF") ? Error::Kind::end_of_input : Error::Kind::syntax);
    }
    // A member that the record does not know is skipped but still has to be valid JSON.
    EXPECT_EQ(reread<Note>(R"({"skipped":[1,,2]})"), "expected value at line 1 column 15");
}

TEST(Json, BoundsNesting) {
    EXPECT_TRUE(read<Value>(std::string(127, '[') + std::string(127, ']')));
    // Nesting stops at the 128th bracket, so a million of them are refused early instead of using
    // up the stack.
    EXPECT_EQ(reread<Value>(std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 128");
}

TEST(Json, SurvivesEveryTruncationAndChangeOfAByte) {
    const std::string text =
        R"({"notes":[{"title":"é\ud83d\ude00\n","weight":-1.5e3,"x":[true,null]}],"tone":"plain"})";
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The closing brace is the last byte, so no shorter prefix is a complete text.
        EXPECT_FALSE(read<Shelf>(text.substr(0, at))) << at;
        for (const char byte : std::string_view("\"\\{}[],:0e-u \xFF")) {
            const std::string changed = std::string(text).replace(at, 1, 1, byte);
            // Some changes leave a readable text. Whatever the typed reader accepts the generic
            // one must accept too, so both hold to one grammar, even in skipped members.
            if (read<Shelf>(changed)) {
                EXPECT_TRUE(read<Value>(changed)) << changed;
            }
        }
    }
}

// The redacted message still says what was expected, but repeats neither strings, keys nor numbers
// from the input.
TEST(Json, KeepsValuesOutOfTheRedactedMessage) {
    for (const auto* text :
         {R"("secret")", R"([[],"secret"])", R"([[],"plain",{"secret":1}])", "[[{\"rank\":4321}]]"}) {
        const Error error = read<Shelf>(text).error();
        EXPECT_TRUE(error.redacted.contains("expected")) << error.redacted;
        EXPECT_FALSE(error.redacted.contains("secret") || error.redacted.contains("4321")) << error.redacted;
    }
}

// Plain notation holds from 0.00001 up to 1e15 in these cases, and 1e-6 and 1e16 switch to an
// exponent. Numbers too small for a double become zero and keep their sign, whereas `1e999` is an
// error.
TEST(Json, WritesNumbersInTheirCanonicalForm) {
    const Cases cases = {
        {"[3,1500,12.5,0.1,-0.0,0,16.667]", "[3.0,1500.0,12.5,0.1,-0.0,0.0,16.667]"},
        {"[1e15,1e16,1e-5,1e-6,-1.5E-7,2e300]", "[1000000000000000.0,1e+16,0.00001,1e-6,-1.5e-7,2e+300]"},
        {"[1e-999,-1e-999,5e-324,0e999]", "[0.0,-0.0,5e-324,0.0]"},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(reread<std::vector<double>>(text), written);
    // JSON has no notation for these, so they are written as null.
    EXPECT_EQ(write(std::array{std::nan(""), std::numeric_limits<double>::infinity()}), "[null,null]");
}

TEST(Json, ReadsBackEveryDoubleExactly) {
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> everyday(-1000, 1000);
    std::vector<double> numbers;
    while (numbers.size() < 10'000) {
        numbers.push_back(everyday(random));
        // Random bit patterns reach extreme exponents that the everyday range misses. Infinities
        // and NaN are left out because they would come back as null.
        if (const auto any = std::bit_cast<double>(random()); std::isfinite(any)) numbers.push_back(any);
    }
    EXPECT_TRUE(read<std::vector<double>>(write(numbers)) == numbers);
}

TEST(Json, EscapesOnlyWhatItMustAndMendsBrokenText) {
    // `\xE9` opens a three-byte UTF-8 sequence that never continues. It alone becomes U+FFFD, and
    // the colon after it survives.
    EXPECT_EQ(write("\t\"\\/é\x1f\x7f\xE9:"), "\"\\t\\\"\\\\/é\\u001f\x7f\uFFFD:\"");
    EXPECT_EQ(read<std::string>(R"("\u00e9\ud83d\ude00\/")"), "é😀/");

    // Each newline doubles in size when escaped, so the first text takes over 18,000 bytes. The
    // explicit length keeps the NUL inside the last one.
    const std::vector<std::string> texts = {std::string(9000, '\n') + "end", "", "[", std::string("a\0b", 3)};
    EXPECT_TRUE(read<std::vector<std::string>>(write(texts)) == texts);
}

TEST(JsonValue, SortsMembersKeepsTheLastAndTellsNumbersApart) {
    // 18446744073709551615 is the largest unsigned 64-bit integer; one more no longer fits and is
    // kept as a double.
    const auto value = read<Value>(R"({"b":1,"a":[-1,18446744073709551615,18446744073709551616,2.0],"b":{"c":"d"}})");
    ASSERT_TRUE(value);
    EXPECT_EQ(write(*value), R"({"a":[-1,18446744073709551615,1.8446744073709552e+19,2.0],"b":{"c":"d"}})");

    const auto numbers = (*value)["a"].elements();
    EXPECT_EQ(numbers[0].as_int64(), -1);
    EXPECT_EQ(numbers[0].as_double(), -1.0);
    // The kinds do not blur: -1 is not unsigned, the largest unsigned number does not fit a signed
    // one, and 2.0 is no integer although it is whole.
    EXPECT_FALSE(numbers[0].as_uint64() || numbers[1].as_int64() || numbers[3].as_int64());
    EXPECT_EQ((*value)["b"]["c"].as_string(), "d");
    // `a` is an array, yet looking up a name in it gives null, and null can be indexed again, so
    // lookups chain without checks between.
    EXPECT_TRUE((*value)["a"]["no"]["such"].is_null());
}

TEST(JsonValue, IsBuiltFromLiteralsAndRecords) {
    EXPECT_EQ(write(Object{{"error", "text"}}), R"({"error":"text"})");
    const Value search = to_value(Search{.term = "a"});
    // Turning a record into a `Value` gives up its declaration order: `page` now comes before
    // `term`.
    EXPECT_EQ(write(Object{{"search", search}, {"ok", true}, {"list", Array{1, 2U, nullptr}}}),
              R"({"list":[1,2,null],"ok":true,"search":{"page":null,"term":"a"}})");
    EXPECT_EQ(from_value<Search>(search)->term, "a");
}

TEST(JsonForm, ReadsFieldsIntoARecordOrAMap) {
    // Unknown fields may repeat, known ones may not. A bare `page` is present but empty, which
    // differs from the null of an absent one, and names are case-sensitive.
    const Cases cases = {
        {"other=1&other=2&term=caf%C3%A9+noir", R"({"term":"café noir","page":null})"},
        {"page&term=", R"({"term":"","page":""})"},
        {"", "missing field `term`"},
        {"Term=a", "missing field `term`"},
        {"term=a&term=a", "duplicate field `term`"},
    };
    for (const auto& [query, outcome] : cases) {
        const auto search = read_form<Search>(query);
        EXPECT_EQ(search ? write(*search) : search.error().message, outcome);
    }
    using Texts = std::map<std::string, std::string>;
    // A map keeps the last of two equal names, where a record refuses them.
    EXPECT_EQ(read_form<Texts>("id=1&id=2"), (Texts{{"id", "2"}}));
}

}  // namespace
}  // namespace kova::json
