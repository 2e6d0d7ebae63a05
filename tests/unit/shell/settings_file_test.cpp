#include "settings_file.hpp"

#include <gmock/gmock.h>

#include "platform/files.hpp"
#include "support/temporary_folder.hpp"

namespace kova::shell {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

TEST(SettingsFile, AKeyTakesTheFirstQuotedValueThatIsNotBlank) {
    const std::pair<std::string_view, std::optional<std::string>> files[] = {
        {"cache_token = \"abc\"", "abc"},
        {"  cache_token\t=  \"  a b  \"  # a note after the quotes", "a b"},
        {"cache_token = \"\"\ncache_token = \"second\"", "second"},
        {"cache_token = \"one\"\r\ncache_token = \"two\"\r\n", "one"},
        {"cache_token = abc", std::nullopt},
        {"cache_token = \"no end", std::nullopt},
        {"Cache_Token = \"abc\"", std::nullopt},
        {"[cache]\n# cache_token = \"commented\"\ncache_tokens = \"x\"", std::nullopt},
        {"cache_token = \"a\\\"b\"", "a\\"},
        {"cache_token = \"\xc2\xa0\"", std::nullopt},
    };
    for (const auto& [file, value] : files) EXPECT_EQ(settings_value(file, std::nullopt, "cache_token"), value) << file;
}

TEST(SettingsFile, AVariableThatIsNotBlankWinsOverTheFile) {
    EXPECT_EQ(settings_value("k = \"file\"", "  set  ", "k"), "set");
    EXPECT_EQ(settings_value("k = \"file\"", " \t", "k"), "file");
    EXPECT_EQ(settings_value(std::nullopt, std::nullopt, "k"), std::nullopt);
}

struct LoadedSettings : testing::Test {
    Values load(std::string_view file, Values environment = {}) {
        if (!file.empty()) {
            EXPECT_TRUE(files::replace(folder.path() / "kova.toml", file, files::owner_only));
        }
        return load_settings_file(folder.path(), settings_from(std::move(environment)));
    }

    TemporaryFolder folder;
};

TEST_F(LoadedSettings, APairIsGivenWholeOrNotAtAll) {
    EXPECT_EQ(load("cache_api_url = \"https://cache\"\n"), Values{});
    EXPECT_EQ(load("cache_api_url = \"https://cache\"\ncache_token = \"t\"\nsheet_engine_token = \"s\""),
              (Values{{"KOVA_CACHE_API_URL", "https://cache"}, {"KOVA_CACHE_TOKEN", "t"}}));
}

TEST_F(LoadedSettings, AValueOfThePairMayComeFromTheEnvironment) {
    EXPECT_EQ(load("sheet_engine_token = \"s\"", {{"SHEET_ENGINE_URL", "  https://engine  "}}),
              (Values{{"SHEET_ENGINE_TOKEN", "s"}, {"SHEET_ENGINE_URL", "https://engine"}}));
}

TEST_F(LoadedSettings, AFileThatIsNotUtf8CountsAsNone) {
    EXPECT_EQ(load("cache_api_url = \"https://cache\"\ncache_token = \"\xff\""), Values{});
    EXPECT_EQ(load("", {{"KOVA_CACHE_API_URL", "u"}}), Values{});
}

}  // namespace
}  // namespace kova::shell
