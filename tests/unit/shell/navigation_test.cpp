#include "navigation.hpp"

#include <set>

#include <gmock/gmock.h>

namespace kova::shell {
namespace {

constexpr std::uint16_t port = 4321;

TEST(Navigation, TheMainWindowKeepsToTheServer) {
    const std::pair<std::string_view, Navigation> addresses[] = {
        {"http://127.0.0.1:4321/", Navigation::stay},
        {"http://127.0.0.1:4321/planning?date=20260310#now", Navigation::stay},
        {"http://127.0.0.1:4322/", Navigation::open_outside},
        {"https://127.0.0.1:4321/", Navigation::open_outside},
        {"http://localhost:4321/", Navigation::open_outside},
        {"http://[::1]:4321/", Navigation::open_outside},
        {"http://127.0.0.1/", Navigation::open_outside},
        {"http://127.0.0.1:4321@elsewhere.example/", Navigation::open_outside},
        {"https://veld.norvane.example/", Navigation::open_outside},
        {"mailto:someone@norvane.example", Navigation::open_outside},
        {"file:///etc/passwd", Navigation::refuse},
        {"data:text/html,hello", Navigation::refuse},
        {"about:blank", Navigation::refuse},
        {"", Navigation::refuse},
    };
    for (auto [address, decision] : addresses) EXPECT_EQ(navigation_decision(address, port), decision) << address;
}

TEST(Navigation, TheServersDocumentsOpenInFileWindowsAndItsPagesInTheMainOne) {
    const std::pair<std::string_view, NewWindow> addresses[] = {
        {"http://127.0.0.1:4321/api/sheet.pdf", NewWindow::file_window},
        {"http://127.0.0.1:4321/api/SHEET.PDF?x=1", NewWindow::file_window},
        {"http://127.0.0.1:4321/export/notes.XlSx", NewWindow::file_window},
        {"http://127.0.0.1:4321/planning?file=a.pdf", NewWindow::load_in_main},
        {"http://127.0.0.1:4321/planning#a.xlsx", NewWindow::load_in_main},
        {"http://127.0.0.1:4321/planning", NewWindow::load_in_main},
        {"http://127.0.0.1:9999/sheet.pdf", NewWindow::open_outside},
        {"https://moodle.norvane.example/sheet.pdf", NewWindow::open_outside},
        {"mailto:someone@norvane.example", NewWindow::open_outside},
        {"mailto:someone@norvane.example?subject=x", NewWindow::refuse},
    };
    for (auto [address, decision] : addresses) EXPECT_EQ(new_window_decision(address, port), decision) << address;
}

TEST(Navigation, FileWindowsAreNumberedOnceEach) {
    std::set<std::string> labels;
    for (int i = 0; i < 3; ++i) labels.insert(next_file_window_label());
    EXPECT_EQ(labels.size(), 3U);
    for (const auto& label : labels) EXPECT_THAT(label, testing::MatchesRegex("file-[0-9]+"));
}

TEST(Navigation, OnlyAPlainMailAddressGoesToTheMailProgram) {
    const std::pair<std::string_view, bool> addresses[] = {
        {"mailto:camille.leguerin@norvane.example", true},
        {"MAILTO:Camille.Leguerin@Norvane.example", true},
        {"mailto:%C3%A9lise@norvane.example", true},
        {"mailto:o'neil+cours@norvane.example", true},
        {"mailto:someone@norvane.example?subject=Absence", false},
        {"mailto:someone@norvane.example?attach=/home/student/.ssh/id_ed25519", false},
        {"mailto:?to=someone@norvane.example", false},
        {"mailto:someone@norvane.example%3Fbody=x", false},
        {"mailto:someone@norvane.example#top", false},
        {"mailto:a@norvane.example,b@norvane.example", false},
        {"mailto:Camille <camille@norvane.example>", false},
        {"mailto:someone@norvane.example%0Abcc:other@norvane.example", false},
        {"mailto:a@b@norvane.example", false},
        {"mailto:@norvane.example", false},
        {"mailto:someone@", false},
        {"mailto:someone", false},
        {"mailto:", false},
        {"mailto:%FF@norvane.example", false},
        {"tel:+33123456789", false},
    };
    for (auto [address, plain] : addresses) {
        const auto url = Url::parse(address);
        ASSERT_TRUE(url) << address;
        EXPECT_EQ(is_plain_mail_address(*url), plain) << address;
        EXPECT_EQ(navigation_decision(address, port), plain ? Navigation::open_outside : Navigation::refuse) << address;
    }
}

TEST(Navigation, ADownloadNeverReplacesAFileNorLeavesItsFolder) {
    const std::set<std::filesystem::path> taken{"/d/sheet.pdf", "/d/sheet (2).pdf", "/d/document"};
    const auto exists = [&](const std::filesystem::path& path) -> std::expected<bool, std::error_code> {
        return taken.contains(path);
    };
    const std::pair<std::string_view, std::string_view> names[] = {
        {"sheet.pdf", "/d/sheet (3).pdf"}, {"notes.xlsx", "/d/notes.xlsx"}, {"../../etc/passwd", "/d/passwd"},
        {"a\\b.pdf", "/d/b.pdf"},          {"..", "/d/document (2)"},       {"", "/d/document (2)"},
    };
    for (auto [suggested, path] : names) {
        EXPECT_EQ(download_destination("/d", suggested, usual_longest_file_name, exists), path) << suggested;
    }
}

TEST(Navigation, ADownloadsNameIsCutToWhatTheFileSystemTakes) {
    const std::set<std::filesystem::path> taken{"/d/émargement.pdf", "/d/ém.pdf", "/d/abcdefgh"};
    const auto exists = [&](const std::filesystem::path& path) -> std::expected<bool, std::error_code> {
        return taken.contains(path);
    };
    const std::pair<std::string_view, std::string_view> names[] = {
        // At most 16 bytes, with the extension and the number whole, and no letter cut in half: "é" takes two.
        {"émargement.pdf", "/d/émargem (2).pdf"},
        {"émargementé.pdf", "/d/émargem (2).pdf"},
        {"ém.pdf", "/d/ém (2).pdf"},
        // An extension that leaves no room for a name is cut as if it were one.
        {"a.extension-too-long", "/d/a.extension-too-"},
        {"abcdefghijklmnopqrst", "/d/abcdefghijklmnop"},
        {"abcdefgh", "/d/abcdefgh (2)"},
    };
    for (auto [suggested, path] : names)
        EXPECT_EQ(download_destination("/d", suggested, 16, exists), path) << suggested;

    const auto long_name = std::string(300, 'x') + ".xlsx";
    const auto path = download_destination("/d", long_name, usual_longest_file_name, exists);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename().string().size(), usual_longest_file_name);
    EXPECT_TRUE(path->string().ends_with("x.xlsx"));
}

TEST(Navigation, ADownloadFolderThatCannotBeLookedIntoTakesNoDownload) {
    // Any answer of the file system but "there is nothing there" ends the search.
    for (const auto error : {std::errc::permission_denied, std::errc::too_many_symbolic_link_levels,
                             std::errc::filename_too_long, std::errc::io_error}) {
        int looks = 0;
        const auto failing = [&](const std::filesystem::path&) -> std::expected<bool, std::error_code> {
            ++looks;
            return std::unexpected(std::make_error_code(error));
        };
        const auto path = download_destination("/d", "sheet.pdf", usual_longest_file_name, failing);
        ASSERT_FALSE(path);
        EXPECT_EQ(path.error(), std::make_error_code(error));
        EXPECT_EQ(looks, 1);
    }
}

}  // namespace
}  // namespace kova::shell
