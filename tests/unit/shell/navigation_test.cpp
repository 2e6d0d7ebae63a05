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
        {"mailto:someone@norvane.example", Navigation::refuse},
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
        {"mailto:someone@norvane.example", NewWindow::refuse},
    };
    for (auto [address, decision] : addresses) EXPECT_EQ(new_window_decision(address, port), decision) << address;
}

TEST(Navigation, FileWindowsAreNumberedOnceEach) {
    std::set<std::string> labels;
    for (int i = 0; i < 3; ++i) labels.insert(next_file_window_label());
    EXPECT_EQ(labels.size(), 3U);
    for (const auto& label : labels) EXPECT_THAT(label, testing::MatchesRegex("file-[0-9]+"));
}

TEST(Navigation, ADownloadNeverReplacesAFileNorLeavesItsFolder) {
    const std::set<std::filesystem::path> taken{"/d/sheet.pdf", "/d/sheet (2).pdf", "/d/document"};
    const auto exists = [&](const std::filesystem::path& path) { return taken.contains(path); };
    const std::pair<std::string_view, std::string_view> names[] = {
        {"sheet.pdf", "/d/sheet (3).pdf"}, {"notes.xlsx", "/d/notes.xlsx"}, {"../../etc/passwd", "/d/passwd"},
        {"a\\b.pdf", "/d/b.pdf"},          {"..", "/d/document (2)"},       {"", "/d/document (2)"},
    };
    for (auto [suggested, path] : names) EXPECT_EQ(download_destination("/d", suggested, exists), path) << suggested;
}

}  // namespace
}  // namespace kova::shell
